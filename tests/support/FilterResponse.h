// Small-signal measurement helpers for filter and chain tests.
//
// All functions are pure (no global state) and may be called from any test thread.
//
// Conventions
//   * A transfer function is given by its coefficients in powers of z^-1, lowest power first:
//         H(z) = (num[0] + num[1] z^-1 + ... ) / (den[0] + den[1] z^-1 + ...)
//     den[0] need not be 1 (direct-form-I sections that divide every output by a0 pass
//     den = {a0, a1, ...} as they are).
//   * Frequencies are in hertz with the sample rate given beside them.
//   * Gain is 20 log10 |H| in dB; phase is arg H in degrees, in (-180, 180]. A sine
//     sin(w n) through H comes out as |H| sin(w n + phase).
#pragma once

#include <complex>
#include <functional>
#include <vector>

namespace testsupport {

struct Response
{
  double gainDb;     // 20 log10 of the magnitude
  double phaseDeg;   // argument, degrees in (-180, 180]
  double magnitude;  // linear magnitude
};

// H(e^{j 2 pi f / fs}) evaluated from the coefficients.
std::complex<double> transferAt(const std::vector<double>& num, const std::vector<double>& den,
                                double freqHz, double sampleRate);

// Gain and phase of the rational transfer function at freqHz. freqHz = 0 gives the 0 Hz
// (DC) gain; freqHz = sampleRate / 2 the gain at the Nyquist frequency.
Response responseOf(const std::vector<double>& num, const std::vector<double>& den, double freqHz,
                    double sampleRate);

// Settings for measureResponse. A value of 0 means "choose for me".
struct SineMeasure
{
  double amplitude = 0.1;   // peak amplitude of the test sine
  long settleSamples = 0;   // samples run before fitting (default: 0.5 s)
  long measureSamples = 0;  // samples fitted (default: the larger of 0.25 s and 20 periods)
};

// Runs amplitude * sin(2 pi f n / fs), n = 0, 1, 2, ..., through a per-sample process (any
// callable double(double), which keeps its own state), discards the first settleSamples
// outputs and fits a*sin + b*cos + c to the rest by least squares at the known frequency.
// Returns the gain and phase of the fitted sine relative to the input. Harmonics and noise
// that are not at f are rejected by the fit; a DC offset is absorbed by c.
// freqHz must lie strictly between 0 and sampleRate / 2 (a sine at 0 or Nyquist is zero).
Response measureResponse(const std::function<double(double)>& process, double freqHz,
                         double sampleRate, const SineMeasure& how = SineMeasure());

// All complex roots of c[0] x^N + c[1] x^(N-1) + ... + c[N] (highest power first, c[0] != 0),
// by the Durand-Kerner (Weierstrass) iteration. Accurate to about 1e-10 relative for
// well-separated roots; clustered roots come out less accurately.
std::vector<std::complex<double>> polynomialRoots(const std::vector<double>& c);

// The poles of 1 / (den[0] + den[1] z^-1 + ... + den[N] z^-N): the roots of
// den[0] z^N + ... + den[N]. Trailing zero coefficients are dropped first.
std::vector<std::complex<double>> polesOf(const std::vector<double>& den);

// Largest pole magnitude (0 for a constant denominator).
double maxPoleRadius(const std::vector<double>& den);

// True when every pole of 1 / den(z^-1) lies strictly inside the unit circle, by the
// Schur-Cohn step-down recursion (reflection coefficients all below 1 in magnitude), which
// stays reliable for poles very close to z = 1 where root finding loses accuracy.
// A non-finite coefficient or den[0] == 0 gives false.
bool isStable(const std::vector<double>& den);

}  // namespace testsupport
