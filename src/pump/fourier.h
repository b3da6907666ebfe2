// Fourier series of one periodic cycle sampled at arbitrary times, one
// harmonic at a time: the coefficients by the trapezoidal rule over the
// closed cycle, and each harmonic's term added back at the sample times.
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

// The harmonics n = 1, 2, ... of the sample times t[k] of one cycle of
// period T, w = 2 pi / T: cos n w t[k] and sin n w t[k] for the current n,
// the next one by Chebyshev's recurrence from the two before. A series is
// f(t) = c[0] + sum_n Re(c[n] e^{i n w t}): c[0] the mean, c[n] twice the
// n-th complex Fourier coefficient. Times must not decrease and must span
// less than one period.
class HarmonicWalk {
 public:
  HarmonicWalk(const std::vector<double>& time_s, double period_s);

  // Each point's trapezoid weight, its share of the cycle: (t[k+1] -
  // t[k-1]) / 2T with the cycle closed.
  const std::vector<double>& weight() const { return weight_; }

  // Moves to the next harmonic (the first call to n = 1).
  void Next();
  // Back to before the first harmonic, for another walk over the same times.
  void Restart();
  int n() const { return n_; }

  // c[n] of two signals given as weighted samples weight[k] x f[k].
  void Coefficients(const std::vector<double>& weighted_f, const std::vector<double>& weighted_g,
                    Complex* cf, Complex* cg) const;
  // Adds Re(c e^{i n w t[k]}) to out[k].
  void AddTerm(Complex c, std::vector<double>* out) const;
  // The same for two series at once (one pass over the rows).
  void AddTerms(Complex a, std::vector<double>* out_a, Complex b, std::vector<double>* out_b) const;
  // Next() then AddTerms(a, out_a, b, out_b), in one pass over the points.
  void NextAddTerms(Complex a, std::vector<double>* out_a, Complex b, std::vector<double>* out_b);
  // AddTerms(a, out_a, b, out_b), Next() and Coefficients(weighted_f,
  // weighted_g, cf, cg) in one pass over the points.
  void AddTermsNextCoefficients(Complex a, std::vector<double>* out_a, Complex b,
                                std::vector<double>* out_b, const std::vector<double>& weighted_f,
                                const std::vector<double>& weighted_g, Complex* cf, Complex* cg);

 private:
  size_t points_;
  int n_ = 0;
  std::vector<double> weight_;
  std::vector<double> cos1_, sin1_;          // n = 1
  std::vector<double> cos_, sin_;            // n
  std::vector<double> cos_prev_, sin_prev_;  // n - 1
};

// The series c at the sample times (c[0] everywhere, then each term).
void EvaluateSeries(const std::vector<double>& time_s, double period_s,
                    const std::vector<Complex>& c, std::vector<double>* out);

}  // namespace tervolin::pump

#endif  // TERVOLIN_PUMP_FOURIER_H_
