// Tape-colour saturation curve: a tabulated transfer curve and its lookup.
//
// The curve rises from 0 with a slope of about 0.17 and flattens towards 0.464; inputs of
// magnitude 100 and more give its top value. ClipTableLookup returns the curve value for a
// sample's magnitude; the caller applies the sign.
//
// Everything here is constant data, initialised before any code of the module runs, and
// only read afterwards: any number of threads may look up at once without a lock.
#pragma once

#include <cmath>
#include <cstdint>

struct ClipTableRecord
{
  float offset;    // subtracted from the normalised input before scaling
  float endValue;  // the last stored value (values[199]); the lookup does not read it
  float scale;     // table positions per unit of normalised input
  int32_t count;   // number of curve values the lookup uses
  float values[200];
};

// One record of the curve. Slots 0..99 are the ones the lookup reads; slots 100..199
// continue the rising curve up to endValue and are kept for the record's shape.
inline constexpr ClipTableRecord kTapeColorRecord = {
    0.0f,
    0.8333206f,
    101.97f,
    100,
    {
        0.0f,         0.0051002656f, 0.010382984f, 0.015465433f, 0.020715594f,
        0.025780076f, 0.030998701f,  0.036045104f, 0.04123315f,  0.046261378f,  // 0
        0.05141974f,  0.056429736f,  0.061559256f, 0.06655097f,  0.071652435f,
        0.07662585f,  0.081700005f,  0.086655095f, 0.09170263f,  0.09663941f,  // 10
        0.10166098f,  0.10657946f,   0.11157567f,  0.11647588f,  0.1214473f,
        0.12632927f,  0.13127644f,   0.13614021f,  0.14106365f,  0.14590925f,  // 20
        0.1508094f,   0.1556369f,    0.16051424f,  0.16532369f,  0.1701786f,
        0.17497006f,  0.17980295f,   0.18457647f,  0.18938772f,  0.19414334f,  // 30
        0.19893329f,  0.20367108f,   0.20844004f,  0.21316008f,  0.21790834f,
        0.22261068f,  0.22733854f,   0.23202324f,  0.23673096f,  0.24139808f,  // 40
        0.24608591f,  0.2507355f,    0.25540367f,  0.26003578f,  0.2646845f,
        0.2692992f,   0.27392867f,   0.278526f,    0.28313643f,  0.28771642f,  // 50
        0.29230797f,  0.2968707f,    0.30144352f,  0.30598903f,  0.31054327f,
        0.31507158f,  0.31960738f,   0.32411852f,  0.32863605f,  0.3331301f,  // 60
        0.3376294f,   0.34210634f,   0.34658757f,  0.35104746f,  0.3555107f,
        0.35995355f,  0.36439893f,   0.36882472f,  0.37325227f,  0.37766108f,  // 70
        0.3820709f,   0.38646272f,   0.39085487f,  0.39522967f,  0.3996042f,
        0.40396205f,  0.408319f,     0.41265985f,  0.41699928f,  0.42132315f,  // 80
        0.42564508f,  0.429952f,     0.43425646f,  0.43854633f,  0.44283336f,
        0.4471062f,   0.4513758f,    0.45563164f,  0.4598838f,   0.46412256f,  // 90
        0.46835732f,  0.47255215f,   0.47673658f,  0.48091063f,  0.48507434f,
        0.48922765f,  0.4933706f,    0.49750316f,  0.50162536f,  0.5057372f,  // 100
        0.50983864f,  0.5139297f,    0.51801044f,  0.5220807f,   0.5261407f,
        0.5301903f,   0.53422946f,   0.5382583f,   0.5422768f,   0.54628485f,  // 110
        0.5502826f,   0.5542699f,    0.55824685f,  0.5622135f,   0.5661697f,
        0.5701155f,   0.57405096f,   0.5779761f,   0.5818908f,   0.58579516f,  // 120
        0.58968914f,  0.59357274f,   0.59744596f,  0.6013088f,   0.6051613f,
        0.60900337f,  0.6128351f,    0.6166565f,   0.6204675f,   0.62426805f,  // 130
        0.6280583f,   0.63183814f,   0.63560766f,  0.63936675f,  0.6431155f,
        0.64685386f,  0.65058184f,   0.6542995f,   0.6580067f,   0.6617036f,  // 140
        0.6653901f,   0.66906625f,   0.672732f,    0.67638737f,  0.6800324f,
        0.683667f,    0.68729126f,   0.6909051f,   0.6945086f,   0.69810176f,  // 150
        0.70168453f,  0.7052569f,    0.7088189f,   0.7123706f,   0.7159118f,
        0.7194427f,   0.7229632f,    0.7264734f,   0.72997314f,  0.7334625f,  // 160
        0.7369416f,   0.7404102f,    0.74386847f,  0.74731636f,  0.75075394f,
        0.7541811f,   0.75759786f,   0.76100427f,  0.7644003f,   0.76778597f,  // 170
        0.77116126f,  0.7745261f,    0.77788067f,  0.78122485f,  0.78455865f,
        0.78788203f,  0.7911951f,    0.7944977f,   0.79779005f,  0.80107194f,  // 180
        0.8043435f,   0.8076047f,    0.8108555f,   0.8140959f,   0.81732595f,
        0.8205457f,   0.82375497f,   0.8269539f,   0.83014244f,  0.8333206f,  // 190
    },
};

// The two records, for inputs that are not negative and for negative inputs. They are
// identical, so the curve is the same for both signs.
inline constexpr ClipTableRecord clippingtable[2] = {kTapeColorRecord, kTapeColorRecord};

// Record pointers indexed by the sign of the input: slot 0 for x >= 0 (and -0, NaN), slot 1
// for x < 0. Slots 2..5 are null and never read. Constant-initialised, so it is in place
// before any module entry point or static constructor runs.
inline constexpr const ClipTableRecord* cliptable[6] = {
    &clippingtable[0], &clippingtable[1], nullptr, nullptr, nullptr, nullptr};

// The curve value for |x|: x is normalised to u = m / (m + 3), scaled to a table position,
// and the two neighbouring values are interpolated linearly. Positions below the table
// (and a NaN position, from an infinite or NaN x) give values[0]; positions from count - 1
// up give values[count - 1]. The result is not rounded back to single precision.
inline double ClipTableLookup(double x)
{
  const ClipTableRecord* const r = (x < 0.0) ? cliptable[1] : cliptable[0];
  const double m = std::fabs(x);
  const double u = m / (m + 3.0);
  const double pos = static_cast<double>(r->scale) * (u - static_cast<double>(r->offset));
  // Truncation towards zero gives a negative index only for pos <= -1; a NaN counts as
  // below the table. Testing the range first keeps the conversion to int defined.
  if (!(pos > -1.0))
    return r->values[0];
  const int32_t last = r->count - 1;
  if (pos >= static_cast<double>(last))
    return r->values[last];
  const int32_t i = static_cast<int32_t>(pos);
  const double f = pos - i;
  return static_cast<double>(r->values[i + 1]) * f + (1.0 - f) * static_cast<double>(r->values[i]);
}
