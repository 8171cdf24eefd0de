/*
 * Evaluates filters given by coefficients in z^-1, measures a running process by fitting a sine to
 * its output, and judges stability. Computed and measured responses both pass through fromComplex,
 * so they share one phase range and can be compared directly. polesOf trims a denominator for
 * polynomialRoots, and maxPoleRadius reduces the result to one number. isStable finds no roots and
 * works on the coefficients alone, so the two answers check each other.
 */
#include "tests/support/FilterResponse.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace testsupport {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A zero response gives a magnitude of 0 and a gain of minus infinity, not an error.
Response fromComplex(std::complex<double> h)
{
  Response r;
  r.magnitude = std::abs(h);
  r.gainDb = 20.0 * std::log10(r.magnitude);
  r.phaseDeg = std::arg(h) * 180.0 / kPi;
  // std::arg returns -pi for a negative real number whose imaginary part is -0.0. Folding it gives
  // an inversion the phase +180 whatever the sign of that zero.
  if (r.phaseDeg <= -180.0)
    r.phaseDeg += 360.0;
  return r;
}

// Solves the 3x3 system m x = v by Gaussian elimination with partial pivoting.
void solve3(long double m[3][3], long double v[3], long double x[3])
{
  for (int col = 0; col < 3; ++col)
  {
    int piv = col;
    for (int r = col + 1; r < 3; ++r)
      if (std::fabs(m[r][col]) > std::fabs(m[piv][col]))
        piv = r;
    // Only an exact zero pivot is refused, so a nearly singular system still yields a result.
    if (m[piv][col] == 0.0L)
      throw std::runtime_error("measureResponse: singular fit");
    if (piv != col)
    {
      for (int k = 0; k < 3; ++k)
        std::swap(m[col][k], m[piv][k]);
      std::swap(v[col], v[piv]);
    }
    for (int r = col + 1; r < 3; ++r)
    {
      const long double f = m[r][col] / m[col][col];
      for (int k = col; k < 3; ++k)
        m[r][k] -= f * m[col][k];
      v[r] -= f * v[col];
    }
  }
  for (int r = 2; r >= 0; --r)
  {
    long double s = v[r];
    for (int k = r + 1; k < 3; ++k)
      s -= m[r][k] * x[k];
    x[r] = s / m[r][r];
  }
}

}  // namespace

std::complex<double> transferAt(const std::vector<double>& num, const std::vector<double>& den,
                                double freqHz, double sampleRate)
{
  // 12000 Hz at 48000 Hz gives w = pi/2, so z^-1 is -j.
  const long double w = 2.0L * static_cast<long double>(kPi) * freqHz / sampleRate;
  std::complex<long double> n = 0.0L, d = 0.0L;
  for (size_t k = 0; k < num.size(); ++k)
    n += static_cast<long double>(num[k]) * std::polar(1.0L, -w * static_cast<long double>(k));
  for (size_t k = 0; k < den.size(); ++k)
    d += static_cast<long double>(den[k]) * std::polar(1.0L, -w * static_cast<long double>(k));
  const std::complex<long double> h = n / d;
  return {static_cast<double>(h.real()), static_cast<double>(h.imag())};
}

Response responseOf(const std::vector<double>& num, const std::vector<double>& den, double freqHz,
                    double sampleRate)
{
  return fromComplex(transferAt(num, den, freqHz, sampleRate));
}

Response measureResponse(const std::function<double(double)>& process, double freqHz,
                         double sampleRate, const SineMeasure& how)
{
  // The range test is negated so that NaN, for which both comparisons are false, is refused too.
  if (!(freqHz > 0.0 && freqHz < sampleRate / 2.0))
    throw std::invalid_argument("measureResponse: frequency must lie in (0, fs/2)");
  const long settle =
      how.settleSamples > 0 ? how.settleSamples : static_cast<long>(std::ceil(0.5 * sampleRate));
  long measure = how.measureSamples;
  if (measure <= 0)
  {
    // At 48 kHz a 20 Hz sine needs 48000 samples for 20 periods, while at 1 kHz the 12000 samples
    // of 0.25 s are the larger.
    const double periods = 20.0 * sampleRate / freqHz;
    measure = static_cast<long>(std::ceil(std::max(0.25 * sampleRate, periods)));
  }
  const double w = 2.0 * kPi * freqHz / sampleRate;

  for (long n = 0; n < settle; ++n)
    process(how.amplitude * std::sin(w * static_cast<double>(n)));

  // Normal equations of y ~ a sin + b cos + c.
  long double m[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  long double v[3] = {0, 0, 0};
  // n runs on from the settling loop. Restarting at 0 would make the input sine jump and disturb
  // the settled process.
  for (long n = settle; n < settle + measure; ++n)
  {
    const double s = std::sin(w * static_cast<double>(n));
    const double c = std::cos(w * static_cast<double>(n));
    const long double y = process(how.amplitude * s);
    const long double basis[3] = {s, c, 1.0L};
    for (int i = 0; i < 3; ++i)
    {
      v[i] += basis[i] * y;
      for (int j = 0; j < 3; ++j)
        m[i][j] += basis[i] * basis[j];
    }
  }
  long double x[3];
  solve3(m, v, x);
  // |H| sin(wn + p) = |H| cos p sin(wn) + |H| sin p cos(wn), so the sine weight is the real part
  // of H and the cosine weight the imaginary part. The basis has unit amplitude, hence the
  // division.
  const std::complex<double> h(static_cast<double>(x[0] / how.amplitude),
                               static_cast<double>(x[1] / how.amplitude));
  return fromComplex(h);
}

std::vector<std::complex<double>> polynomialRoots(const std::vector<double>& c)
{
  if (c.empty() || c[0] == 0.0)
    throw std::invalid_argument("polynomialRoots: leading coefficient must be non-zero");
  const size_t n = c.size() - 1;
  using cld = std::complex<long double>;
  std::vector<long double> monic(c.size());
  for (size_t k = 0; k <= n; ++k)
    monic[k] = static_cast<long double>(c[k]) / c[0];

  // Start on a circle whose radius bounds the roots (Cauchy bound), at angles that avoid
  // symmetry with the real axis.
  long double bound = 0.0L;
  for (size_t k = 1; k <= n; ++k)
    bound = std::max(bound, std::fabs(monic[k]));
  bound = 1.0L + bound;
  std::vector<cld> z(n);
  for (size_t k = 0; k < n; ++k)
    z[k] = std::polar(0.5L * bound, 0.4L + 2.0L * static_cast<long double>(kPi) * k / n);

  auto eval = [&](cld x) {
    cld p = 1.0L;
    for (size_t k = 1; k <= n; ++k)
      p = p * x + monic[k];
    return p;
  };
  // Estimates are replaced in place, so later roots use the ones already improved in this pass. If
  // the change stays above the threshold, the loop ends after 2000 passes and returns what it has.
  for (int iter = 0; iter < 2000; ++iter)
  {
    long double change = 0.0L;
    for (size_t i = 0; i < n; ++i)
    {
      cld denom = 1.0L;
      for (size_t j = 0; j < n; ++j)
        if (j != i)
          denom *= (z[i] - z[j]);
      // Two equal estimates would make the divisor zero.
      if (denom == cld(0.0L))
        denom = cld(1e-30L);
      const cld step = eval(z[i]) / denom;
      z[i] -= step;
      change = std::max(change, std::abs(step) / std::max(1.0L, std::abs(z[i])));
    }
    if (change < 1e-18L)
      break;
  }
  std::vector<std::complex<double>> out(n);
  for (size_t k = 0; k < n; ++k)
    out[k] = {static_cast<double>(z[k].real()), static_cast<double>(z[k].imag())};
  return out;
}

std::vector<std::complex<double>> polesOf(const std::vector<double>& den)
{
  std::vector<double> d = den;
  // Each trailing zero would add a pole at z = 0, which has no effect on the largest radius.
  while (!d.empty() && d.back() == 0.0)
    d.pop_back();
  if (d.size() <= 1)
    return {};
  return polynomialRoots(d);
}

double maxPoleRadius(const std::vector<double>& den)
{
  double r = 0.0;
  for (const auto& p : polesOf(den))
    r = std::max(r, std::abs(p));
  return r;
}

bool isStable(const std::vector<double>& den)
{
  for (double c : den)
    if (!std::isfinite(c))
      return false;
  if (den.empty() || den[0] == 0.0)
    return false;
  std::vector<long double> a(den.size());
  for (size_t k = 0; k < den.size(); ++k)
    a[k] = static_cast<long double>(den[k]) / den[0];
  while (a.size() > 1 && a.back() == 0.0L)
    a.pop_back();
  // Step down: k = a[N]; a'[i] = (a[i] - k a[N-i]) / (1 - k^2), i = 0..N-1.
  while (a.size() > 1)
  {
    const size_t N = a.size() - 1;
    const long double k = a[N];
    // A pole on the circle gives |k| = 1 and fails. For {1, -1.8, 0.81}, k = 0.81 and the next row
    // is {1, -0.9945}, so both steps pass.
    if (!(std::fabs(k) < 1.0L))
      return false;
    const long double g = 1.0L - k * k;
    std::vector<long double> next(N);
    // next[0] is (1 - k * k) / g = 1, so each shorter row is again normalised and its last entry
    // can serve as k.
    for (size_t i = 0; i < N; ++i)
      next[i] = (a[i] - k * a[N - i]) / g;
    a.swap(next);
  }
  return true;
}

}  // namespace testsupport
