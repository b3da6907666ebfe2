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

// The sample times of one cycle of period T: each point's trapezoid weight
// (its share of the cycle, (t[k+1] - t[k-1]) / 2T with the cycle closed) and
// its unit phasor e^{i w t[k]}, w = 2 pi / T.
struct PhaseTable {
  double period_s = 0;
  std::vector<double> weight;
  std::vector<Complex> unit;
};

// Times must not decrease and must span less than one period.
PhaseTable MakePhaseTable(const std::vector<double>& time_s, double period_s);

// Coefficients of f(t) = c[0] + sum_{n=1..h} Re(c[n] e^{i n w t}) for two
// signals at once (they share the phasors): c[0] is the mean (real), c[n] =
// 2 x the n-th complex Fourier coefficient. Each output gets h + 1 entries.
void FourierSeries(const PhaseTable& table, const std::vector<double>& f,
                   const std::vector<double>& g, int harmonics, std::vector<Complex>* cf,
                   std::vector<Complex>* cg);

// The series c evaluated at the table's times into out (one per point).
void EvaluateSeries(const PhaseTable& table, const std::vector<Complex>& c,
                    std::vector<double>* out);

// The series c evaluated at time t.
double EvaluateSeriesAt(const std::vector<Complex>& c, double period_s, double t);

}  // namespace tervolin::pump

#endif  // TERVOLIN_PUMP_FOURIER_H_
