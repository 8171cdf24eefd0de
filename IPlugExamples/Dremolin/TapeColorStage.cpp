// One channel's oversampled tape-colour saturation for one sample frame, and both channels
// over a run of frames side by side.
#include "IPlugExamples/Dremolin/TapeColorStage.h"

#include <emmintrin.h>

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "Coeffs/tapecolor_table.h"

double TapeColorStage::Alpha(int factor)
{
  return 0.2 / static_cast<double>(factor);
}

double TapeColorStage::Process(double x, int factor, const WDL_BesselFilterCoeffs& set,
                               BesselFilterState& up, BesselFilterState& down)
{
  const double gain = static_cast<double>(factor);
  double result = 0.0;
  for (int j = 0; j < factor; ++j)
  {
    // Zero-stuffing: sub-sample 0 carries the input, the others are zeros.
    const double u = up.Process(j == 0 ? x : 0.0, set);
    const double a = u * gain;
    const double t = ClipTableLookup(a);
    // The curve with its sign reversed: a positive a gives a non-positive s.
    const double s = std::copysign(std::fabs(t), -a);
    const double v = down.Process(s, set);
    // Decimation keeps the sub-sample that carries the input.
    if (j == 0)
      result = v;
  }
  return result;
}

namespace {

// ---- The curve, for two lanes at once ----

// Both records are the same curve, so one lookup serves both signs of the input.
constexpr bool SameRecord(const ClipTableRecord& a, const ClipTableRecord& b)
{
  if (__builtin_bit_cast(uint32_t, a.offset) != __builtin_bit_cast(uint32_t, b.offset) ||
      __builtin_bit_cast(uint32_t, a.scale) != __builtin_bit_cast(uint32_t, b.scale) ||
      a.count != b.count)
    return false;
  for (int i = 0; i < a.count; ++i)
    if (__builtin_bit_cast(uint32_t, a.values[i]) != __builtin_bit_cast(uint32_t, b.values[i]))
      return false;
  return true;
}

constexpr const ClipTableRecord& kCurve = *cliptable[0];
static_assert(SameRecord(*cliptable[0], *cliptable[1]), "the lanes share one record");
static_assert(kCurve.count >= 2 && kCurve.count <= 200, "count within the record");

// The lookup below leans on the shape of this curve: no offset, a positive scale, a first
// value of +0.0, no value with its sign bit set, and a slot after the last one used.
constexpr bool CurveAsLookedUp(const ClipTableRecord& r)
{
  if (__builtin_bit_cast(uint32_t, r.offset) != 0 || !(r.scale > 0.0f) ||
      __builtin_bit_cast(uint32_t, r.values[0]) != 0 || r.count >= 200)
    return false;
  for (int i = 0; i <= r.count; ++i)
    if (__builtin_bit_cast(uint32_t, r.values[i]) >> 31)
      return false;
  return true;
}
static_assert(CurveAsLookedUp(kCurve), "the two-lane lookup's shortcuts hold for this curve");

// values[i] and values[i + 1] side by side, widened to double (exactly), so that one load per
// lane fetches both ends of an interpolation; the row of the last value used is there too.
struct CurvePairs
{
  double v[200][2];
};

constexpr CurvePairs MakeCurvePairs()
{
  CurvePairs p{};
  for (int i = 0; i < kCurve.count; ++i)
  {
    p.v[i][0] = static_cast<double>(kCurve.values[i]);
    p.v[i][1] = static_cast<double>(kCurve.values[i + 1]);
  }
  return p;
}

alignas(16) constexpr CurvePairs kCurvePairs = MakeCurvePairs();

inline __m128d SignMask()
{
  return _mm_set1_pd(-0.0);
}

// s = copysign(|ClipTableLookup(a)|, -a) in each lane, bit for bit, in fewer steps:
// - the offset is +0.0, and u - (+0.0) is u, so it is not subtracted;
// - the position is not negative (or is NaN): min(pos, last) takes positions from the last
//   slot up, and NaN, to the last slot, where the interpolation with f = 0 gives that slot's
//   value exactly; a NaN position is then cleared to +0.0, the first value;
// - the curve value has no sign bit, so the sign of -a is simply put in.
inline __m128d Saturate(__m128d a)
{
  const __m128d sign = SignMask();
  const __m128d m = _mm_andnot_pd(sign, a);
  const __m128d u = _mm_div_pd(m, _mm_add_pd(m, _mm_set1_pd(3.0)));
  const __m128d pos = _mm_mul_pd(_mm_set1_pd(static_cast<double>(kCurve.scale)), u);
  const __m128d ordered = _mm_cmpord_pd(pos, pos);
  const __m128d p = _mm_min_pd(pos, _mm_set1_pd(static_cast<double>(kCurve.count - 1)));
  const __m128i i = _mm_cvttpd_epi32(p);
  const __m128d f = _mm_sub_pd(p, _mm_cvtepi32_pd(i));
  const __m128i offsets = _mm_slli_epi32(i, 4);  // 16 bytes per row
  const char* const rows = reinterpret_cast<const char*>(kCurvePairs.v);
  const __m128d e0 =
      _mm_load_pd(reinterpret_cast<const double*>(rows + _mm_cvtsi128_si32(offsets)));
  const __m128d e1 = _mm_load_pd(
      reinterpret_cast<const double*>(rows + _mm_cvtsi128_si32(_mm_shuffle_epi32(offsets, 1))));
  const __m128d lo = _mm_unpacklo_pd(e0, e1);
  const __m128d hi = _mm_unpackhi_pd(e0, e1);
  const __m128d interp =
      _mm_add_pd(_mm_mul_pd(hi, f), _mm_mul_pd(_mm_sub_pd(_mm_set1_pd(1.0), f), lo));
  const __m128d t = _mm_and_pd(interp, ordered);
  return _mm_or_pd(t, _mm_andnot_pd(a, sign));
}

// ---- The Bessel stage, for two lanes at once ----

// BesselFilterState::Flush in each lane. Values that pass (all of them, on audio) leave by
// the branch, so the next step does not wait for the test; the rare lane that fails is
// cleared on the slow path.
inline __m128d Flushed(__m128d y)
{
  const __m128i hi = _mm_castpd_si128(y);
  const __m128i t =
      _mm_and_si128(_mm_add_epi32(hi, _mm_set1_epi32(0x100000)), _mm_set1_epi32(0x7FE00000));
  // t lies in 0 .. 0x7FE00000, so a signed comparison gives the unsigned answer.
  const __m128i pass = _mm_cmpgt_epi32(t, _mm_set1_epi32(0x3CA00000 - 1));
  if (__builtin_expect((_mm_movemask_ps(_mm_castsi128_ps(pass)) & 0xA) == 0xA, 1))
    return y;
  const __m128i lanes = _mm_shuffle_epi32(pass, _MM_SHUFFLE(3, 3, 1, 1));
  return _mm_and_pd(y, _mm_castsi128_pd(lanes));
}

struct LaneCoeffs
{
  __m128d g;
  __m128d c[kBesselOrder];

  explicit LaneCoeffs(const WDL_BesselFilterCoeffs& set)
  {
    g = _mm_set1_pd(set.mGain);
    for (int k = 0; k < kBesselOrder; ++k)
      c[k] = _mm_set1_pd(set.mCoeffs[k]);
  }
};

// A stage's past outputs for both lanes in a ring of 16 positions, each value stored twice
// (at w and w + 16) so that the values before any position lie side by side. Step number s
// (counted from the start of a run, in sub-samples) writes position (15 - s) & 15, so that
// the sixteen steps of a group of frames use the same positions in every group and, with
// the group unrolled, every position is a constant. The newest value is also held in a
// register, so the next step need not wait for it to come back from memory.
constexpr int kRing = 16;
static_assert(kRing >= kBesselHistory, "the ring holds the whole history");

constexpr int Position(int step)
{
  return (kRing - 1 - step) & (kRing - 1);
}

struct LaneHistory
{
  __m128d h[2 * kRing];
  __m128d newest;

  // The state with its newest value at position w.
  void Load(const BesselFilterState& l, const BesselFilterState& r, int w)
  {
    for (int k = 0; k < kRing; ++k)
      h[k] = h[k + kRing] = _mm_setzero_pd();
    for (int k = 0; k < kBesselHistory; ++k)
    {
      const int at = (w + k) & (kRing - 1);
      h[at] = h[at + kRing] = _mm_set_pd(r.mHist[k], l.mHist[k]);
    }
    newest = h[w];
  }

  void Store(BesselFilterState& l, BesselFilterState& r, int w) const
  {
    for (int k = 0; k < kBesselHistory; ++k)
    {
      _mm_storel_pd(&l.mHist[k], h[w + k]);
      _mm_storeh_pd(&r.mHist[k], h[w + k]);
    }
  }

  // True when a lane holds a value beyond single-precision range
  // (BesselFilterState::WithinSingleRange).
  bool AnyBeyondSingleRange(int w) const
  {
    const __m128d limit = _mm_set1_pd(FLT_MAX);
    __m128d bad = _mm_setzero_pd();
    for (int k = 0; k < kBesselHistory; ++k)
      bad = _mm_or_pd(bad, _mm_cmpnle_pd(_mm_andnot_pd(SignMask(), h[w + k]), limit));
    return _mm_movemask_pd(bad) != 0;
  }
};

// One stage step number `step`: y = g x + c[0] h[0] + ... + c[9] h[9], added from left to
// right, flushed. Without input (a stuffed zero) the term g x is left out: g * 0.0 is +0.0,
// and +0.0 + c[0] h[0] equals c[0] h[0] unless that is -0.0; then the sum can differ only in
// the sign of a zero result, which the flush turns into +0.0 either way.
template <bool kWithInput>
__attribute__((always_inline)) inline __m128d Step(LaneHistory& s, int step, __m128d x,
                                                   const LaneCoeffs& c)
{
  const int w = Position(step);
  const __m128d* h = s.h + w + 1;  // h[0] is the newest, also in s.newest
  __m128d y = _mm_mul_pd(c.c[0], s.newest);
  if (kWithInput)
    y = _mm_add_pd(_mm_mul_pd(c.g, x), y);
#pragma GCC unroll 10
  for (int k = 1; k < kBesselOrder; ++k)
    y = _mm_add_pd(y, _mm_mul_pd(c.c[k], h[k]));
  y = Flushed(y);
  s.h[w] = y;
  s.h[w + kRing] = y;
  s.newest = y;
  return y;
}

// The down stage runs kLag sub-samples behind the up stage, across frames, so that the
// lookup between them has time to finish before the down stage needs its result; each
// stage still makes its steps in their order, so nothing changes but the schedule.
template <int N>
void RunStereo(const double* inL, const double* inR, double* outL, double* outR, int frames,
               const WDL_BesselFilterCoeffs& set, BesselFilterState& upL, BesselFilterState& downL,
               BesselFilterState& upR, BesselFilterState& downR)
{
  constexpr int kGroup = kRing / N;  // frames per group of sixteen sub-samples
  static_assert(kGroup * N == kRing, "a group is a whole number of frames");
  constexpr int kLag = N > 4 ? 3 : 2;
  static_assert(kLag < N, "a frame's result comes out within the frame");
  const LaneCoeffs c(set);
  const __m128d gain = _mm_set1_pd(static_cast<double>(N));
  LaneHistory up, down;
  up.Load(upL, upR, Position(-1));
  down.Load(downL, downR, Position(-1));
  // The down stage's inputs by step within the group.
  __m128d pending[kRing];
  int done = 0;  // frames

  for (int k = 0; k < frames; k += kGroup)
  {
#pragma GCC unroll 4
    for (int q = 0; q < kGroup; ++q)
    {
      const int frame = k + q;
      if (kGroup > 1 && frame >= frames)
        break;
      __m128d result = _mm_setzero_pd();
#pragma GCC unroll 16
      for (int i = 0; i < N; ++i)
      {
        const int step = q * N + i;
        // Sub-sample 0 carries the input.
        const __m128d u = i == 0 ? Step<true>(up, step, _mm_set_pd(inR[frame], inL[frame]), c)
                                 : Step<false>(up, step, _mm_setzero_pd(), c);
        pending[step] = Saturate(_mm_mul_pd(u, gain));
        if (step >= kLag || frame > 0)
        {
          const int downStep = step - kLag;
          const __m128d v = Step<true>(down, downStep, pending[downStep & (kRing - 1)], c);
          if (i == kLag)
            result = v;  // decimation keeps sub-sample 0
        }
      }
      _mm_storel_pd(&outL[frame], result);
      _mm_storeh_pd(&outR[frame], result);
      done = frame + 1;

      const int newest = Position(q * N + N - 1);
      if (__builtin_expect(up.AnyBeyondSingleRange(newest), 0))
      {
        up.Store(upL, upR, newest);
        if (!upL.WithinSingleRange())
          upL.Reset();
        if (!upR.WithinSingleRange())
          upR.Reset();
        up.Load(upL, upR, newest);
      }
    }
  }
  if (done == 0)
    return;
  // The down stage catches up with the last frame (positions known only at run time).
  const int lastStep = ((done - 1) % kGroup) * N + N - 1;
  for (int step = lastStep - kLag + 1; step <= lastStep; ++step)
  {
    const int w = Position(step);
    const __m128d* h = down.h + w + 1;
    __m128d y =
        _mm_add_pd(_mm_mul_pd(c.g, pending[step & (kRing - 1)]), _mm_mul_pd(c.c[0], down.newest));
    for (int m = 1; m < kBesselOrder; ++m)
      y = _mm_add_pd(y, _mm_mul_pd(c.c[m], h[m]));
    y = Flushed(y);
    down.h[w] = down.h[w + kRing] = down.newest = y;
  }
  up.Store(upL, upR, Position(lastStep));
  down.Store(downL, downR, Position(lastStep));
}

}  // namespace

void TapeColorStage::ProcessStereo(const double* inL, const double* inR, double* outL, double* outR,
                                   int frames, int factor, const WDL_BesselFilterCoeffs& set,
                                   BesselFilterState& upL, BesselFilterState& downL,
                                   BesselFilterState& upR, BesselFilterState& downR)
{
  switch (factor)
  {
    case 4: RunStereo<4>(inL, inR, outL, outR, frames, set, upL, downL, upR, downR); return;
    case 16: RunStereo<16>(inL, inR, outL, outR, frames, set, upL, downL, upR, downR); return;
    default: break;
  }
  for (int k = 0; k < frames; ++k)
  {
    const double L = inL[k];
    const double R = inR[k];
    outL[k] = Process(L, factor, set, upL, downL);
    outR[k] = Process(R, factor, set, upR, downR);
    if (!upL.WithinSingleRange())
      upL.Reset();
    if (!upR.WithinSingleRange())
      upR.Reset();
  }
}
