// Fourier series of one periodic cycle sampled at arbitrary times: the
// coefficients by the trapezoidal rule over the closed cycle, and the series
// evaluated back at the sample times.
#ifndef TERVOLIN_PUMP_FOURIER_H_
#define TERVOLIN_PUMP_FOURIER_H_

#include <complex>
#include <vector>

namespace tervolin::pump {

using Complex = std::complex<double>;

// a x b without the library's NaN and infinity recovery (the operands here
// are always finite), which would otherwise dominate the loops.
inline Complex Mul(Complex a, Complex b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// The sample times of one cycle of period T, for series of up to
// `harmonics` terms: each point's trapezoid weight (its share of the cycle,
// (t[k+1] - t[k-1]) / 2T with the cycle closed) and cos and sin of
// n w t[k], w = 2 pi / T, row n - 1 holding every point's.
struct PhaseTable {
  double period_s = 0;
  int harmonics = 0;
  size_t points = 0;
  std::vector<double> weight;
  std::vector<double> cos_nwt, sin_nwt;  // harmonics x points
};

// Times must not decrease and must span less than one period.
PhaseTable MakePhaseTable(const std::vector<double>& time_s, double period_s, int harmonics);

// Coefficients of f(t) = c[0] + sum_{n=1..h} Re(c[n] e^{i n w t}) for two
// signals at once (they share the table): c[0] is the mean (real), c[n] =
// 2 x the n-th complex Fourier coefficient; h is the table's harmonics.
void FourierSeries(const PhaseTable& table, const std::vector<double>& f,
                   const std::vector<double>& g, std::vector<Complex>* cf,
                   std::vector<Complex>* cg);

// The series c (at most the table's harmonics) at the table's times.
void EvaluateSeries(const PhaseTable& table, const std::vector<Complex>& c,
                    std::vector<double>* out);

}  // namespace tervolin::pump

#endif  // TERVOLIN_PUMP_FOURIER_H_
