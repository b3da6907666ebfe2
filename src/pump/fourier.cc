// Trapezoidal Fourier analysis of a sampled cycle and its synthesis, over
// a table of cos n w t and sin n w t laid out point by point so the loops
// run over contiguous memory.
#include "fourier.h"

#include <algorithm>
#include <cmath>

#include "rod_string.h"

namespace tervolin::pump {
namespace {

// Equal steps to within rounding: the phasors can then be rotated on from
// point to point instead of being computed afresh.
bool EqualSteps(const std::vector<double>& t, double period) {
  const size_t n = t.size();
  const double step = period / static_cast<double>(n);
  for (size_t k = 0; k < n; ++k) {
    if (std::fabs(t[k] - t[0] - step * static_cast<double>(k)) > 1e-9 * period) return false;
  }
  return true;
}

}  // namespace

PhaseTable MakePhaseTable(const std::vector<double>& time_s, double period_s, int harmonics) {
  PhaseTable t;
  const size_t n = time_s.size();
  const size_t h = static_cast<size_t>(std::max(harmonics, 0));
  t.period_s = period_s;
  t.harmonics = static_cast<int>(h);
  t.points = n;
  t.weight.resize(n);
  t.cos_nwt.resize(h * n);
  t.sin_nwt.resize(h * n);
  if (n == 0) return t;
  const double w = 2 * kPi / period_s;
  for (size_t k = 0; k < n; ++k) {
    // Neighbours across the cycle's ends lie one period away.
    const double next = k + 1 < n ? time_s[k + 1] : time_s[0] + period_s;
    const double prev = k > 0 ? time_s[k - 1] : time_s[n - 1] - period_s;
    t.weight[k] = (next - prev) / (2 * period_s);
  }
  if (h == 0) return t;
  double* c1 = t.cos_nwt.data();
  double* s1 = t.sin_nwt.data();
  if (EqualSteps(time_s, period_s)) {
    const Complex step(std::cos(w * period_s / n), std::sin(w * period_s / n));
    Complex z(std::cos(w * time_s[0]), std::sin(w * time_s[0]));
    for (size_t k = 0; k < n; ++k, z = Mul(z, step)) c1[k] = z.real(), s1[k] = z.imag();
  } else {
    for (size_t k = 0; k < n; ++k) c1[k] = std::cos(w * time_s[k]), s1[k] = std::sin(w * time_s[k]);
  }
  // Chebyshev's recurrences: cos n x = 2 cos x cos (n-1)x - cos (n-2)x,
  // and the same for sin; row "0" is cos 0 = 1, sin 0 = 0.
  for (size_t row = 1; row < h; ++row) {
    const double* pc = c1 + (row - 1) * n;
    const double* ps = s1 + (row - 1) * n;
    double* rc = c1 + row * n;
    double* rs = s1 + row * n;
    if (row == 1) {
      for (size_t k = 0; k < n; ++k) rc[k] = 2 * c1[k] * pc[k] - 1, rs[k] = 2 * c1[k] * ps[k];
      continue;
    }
    const double* qc = c1 + (row - 2) * n;
    const double* qs = s1 + (row - 2) * n;
    for (size_t k = 0; k < n; ++k) {
      rc[k] = 2 * c1[k] * pc[k] - qc[k];
      rs[k] = 2 * c1[k] * ps[k] - qs[k];
    }
  }
  return t;
}

void FourierSeries(const PhaseTable& table, const std::vector<double>& f,
                   const std::vector<double>& g, std::vector<Complex>* cf,
                   std::vector<Complex>* cg) {
  const size_t n = table.points, h = static_cast<size_t>(table.harmonics);
  cf->assign(h + 1, Complex());
  cg->assign(h + 1, Complex());
  std::vector<double> wf(n), wg(n);
  double mf = 0, mg = 0;
  for (size_t k = 0; k < n; ++k) {
    wf[k] = table.weight[k] * f[k];
    wg[k] = table.weight[k] * g[k];
    mf += wf[k];
    mg += wg[k];
  }
  (*cf)[0] = mf;
  (*cg)[0] = mg;
  for (size_t row = 0; row < h; ++row) {
    const double* c = table.cos_nwt.data() + row * n;
    const double* s = table.sin_nwt.data() + row * n;
    // Four partial sums each, so the additions need not wait on one another.
    double fr[4] = {}, fi[4] = {}, gr[4] = {}, gi[4] = {};
    size_t k = 0;
    for (; k + 4 <= n; k += 4) {
      for (size_t j = 0; j < 4; ++j) {
        fr[j] += wf[k + j] * c[k + j];
        fi[j] += wf[k + j] * s[k + j];
        gr[j] += wg[k + j] * c[k + j];
        gi[j] += wg[k + j] * s[k + j];
      }
    }
    for (; k < n; ++k) {
      fr[0] += wf[k] * c[k];
      fi[0] += wf[k] * s[k];
      gr[0] += wg[k] * c[k];
      gi[0] += wg[k] * s[k];
    }
    // e^{-i n w t}: the sine's sign turns.
    (*cf)[row + 1] = 2.0 * Complex(fr[0] + fr[1] + fr[2] + fr[3], -(fi[0] + fi[1] + fi[2] + fi[3]));
    (*cg)[row + 1] = 2.0 * Complex(gr[0] + gr[1] + gr[2] + gr[3], -(gi[0] + gi[1] + gi[2] + gi[3]));
  }
}

void EvaluateSeries(const PhaseTable& table, const std::vector<Complex>& c,
                    std::vector<double>* out) {
  const size_t n = table.points;
  out->assign(n, c.empty() ? 0.0 : c[0].real());
  const size_t h = std::min(c.empty() ? 0 : c.size() - 1, static_cast<size_t>(table.harmonics));
  double* o = out->data();
  for (size_t row = 0; row < h; ++row) {
    const double* cs = table.cos_nwt.data() + row * n;
    const double* sn = table.sin_nwt.data() + row * n;
    const double re = c[row + 1].real(), im = c[row + 1].imag();
    for (size_t k = 0; k < n; ++k) o[k] += re * cs[k] - im * sn[k];
  }
}

}  // namespace tervolin::pump
