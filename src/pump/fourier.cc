// Trapezoidal Fourier analysis of a sampled cycle and its synthesis.
#include "fourier.h"

#include <cmath>

#include "rod_string.h"

namespace tervolin::pump {

PhaseTable MakePhaseTable(const std::vector<double>& time_s, double period_s) {
  PhaseTable t;
  t.period_s = period_s;
  const size_t n = time_s.size();
  t.weight.resize(n);
  t.unit.resize(n);
  const double w = 2 * kPi / period_s;
  for (size_t k = 0; k < n; ++k) {
    // Neighbours across the cycle's ends lie one period away.
    const double next = k + 1 < n ? time_s[k + 1] : time_s[0] + period_s;
    const double prev = k > 0 ? time_s[k - 1] : time_s[n - 1] - period_s;
    t.weight[k] = (next - prev) / (2 * period_s);
    t.unit[k] = Complex(std::cos(w * time_s[k]), std::sin(w * time_s[k]));
  }
  return t;
}

void FourierSeries(const PhaseTable& table, const std::vector<double>& f,
                   const std::vector<double>& g, int harmonics, std::vector<Complex>* cf,
                   std::vector<Complex>* cg) {
  const size_t n = table.unit.size();
  cf->assign(static_cast<size_t>(harmonics) + 1, Complex());
  cg->assign(static_cast<size_t>(harmonics) + 1, Complex());
  // wf[k], wg[k]: weighted samples times e^{-i n w t[k]}, advanced one
  // harmonic at a time by the conjugate unit phasor.
  std::vector<Complex> wf(n), wg(n);
  double mf = 0, mg = 0;
  for (size_t k = 0; k < n; ++k) {
    wf[k] = table.weight[k] * f[k];
    wg[k] = table.weight[k] * g[k];
    mf += wf[k].real();
    mg += wg[k].real();
  }
  (*cf)[0] = mf;
  (*cg)[0] = mg;
  for (int h = 1; h <= harmonics; ++h) {
    double fr = 0, fi = 0, gr = 0, gi = 0;
    for (size_t k = 0; k < n; ++k) {
      const Complex u = std::conj(table.unit[k]);
      wf[k] = Mul(wf[k], u);
      wg[k] = Mul(wg[k], u);
      fr += wf[k].real();
      fi += wf[k].imag();
      gr += wg[k].real();
      gi += wg[k].imag();
    }
    (*cf)[static_cast<size_t>(h)] = 2.0 * Complex(fr, fi);
    (*cg)[static_cast<size_t>(h)] = 2.0 * Complex(gr, gi);
  }
}

void EvaluateSeries(const PhaseTable& table, const std::vector<Complex>& c,
                    std::vector<double>* out) {
  const size_t n = table.unit.size();
  out->assign(n, c.empty() ? 0.0 : c[0].real());
  std::vector<Complex> z(n, Complex(1, 0));
  for (size_t h = 1; h < c.size(); ++h) {
    for (size_t k = 0; k < n; ++k) {
      z[k] = Mul(z[k], table.unit[k]);
      (*out)[k] += c[h].real() * z[k].real() - c[h].imag() * z[k].imag();
    }
  }
}

double EvaluateSeriesAt(const std::vector<Complex>& c, double period_s, double t) {
  if (c.empty()) return 0;
  const double w = 2 * kPi / period_s;
  const Complex u(std::cos(w * t), std::sin(w * t));
  Complex z(1, 0);
  double sum = c[0].real();
  for (size_t h = 1; h < c.size(); ++h) {
    z = Mul(z, u);
    sum += c[h].real() * z.real() - c[h].imag() * z.imag();
  }
  return sum;
}

}  // namespace tervolin::pump
