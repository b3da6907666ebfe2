// Trapezoidal Fourier analysis of a sampled cycle and its synthesis,
// harmonic by harmonic over rows of cos n w t and sin n w t kept in
// contiguous arrays.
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
    // Each time is held against the ideal grid from t[0], not against its neighbour, so small step
    // errors cannot add up unseen over the cycle.
    if (std::fabs(t[k] - t[0] - step * static_cast<double>(k)) > 1e-9 * period) return false;
  }
  return true;
}

}  // namespace

HarmonicWalk::HarmonicWalk(const std::vector<double>& time_s, double period_s)
    : points_(time_s.size()),
      weight_(points_),
      cos1_(points_),
      sin1_(points_),
      cos_(points_, 1.0),
      sin_(points_, 0.0),
      cos_prev_(points_),
      sin_prev_(points_) {
  const size_t n = points_;
  // With no points the rows stay empty; going on would divide by n = 0 and read time_s[0].
  if (n == 0) return;
  for (size_t k = 0; k < n; ++k) {
    // Neighbours across the cycle's ends lie one period away.
    const double next = k + 1 < n ? time_s[k + 1] : time_s[0] + period_s;
    const double prev = k > 0 ? time_s[k - 1] : time_s[n - 1] - period_s;
    // The differences telescope round the cycle, so the weights sum to 1. Times 0, 1, 3 with a
    // period of 4 give 2/8, 3/8 and 3/8; a single point gets the whole weight 1.
    weight_[k] = (next - prev) / (2 * period_s);
  }
  const double w = 2 * kPi / period_s;
  if (EqualSteps(time_s, period_s)) {
    const double step = w * period_s / static_cast<double>(n);
    const Complex turn(std::cos(step), std::sin(step));
    // Starting at the angle of t[0] keeps the phase of a grid that does not begin at 0.
    Complex z(std::cos(w * time_s[0]), std::sin(w * time_s[0]));
    for (size_t k = 0; k < n; ++k, z = Mul(z, turn)) cos1_[k] = z.real(), sin1_[k] = z.imag();
  } else {
    for (size_t k = 0; k < n; ++k) {
      cos1_[k] = std::cos(w * time_s[k]);
      sin1_[k] = std::sin(w * time_s[k]);
    }
  }
}

// The previous rows may keep old values, because the first Next() replaces them before the
// recurrence reads them.
void HarmonicWalk::Restart() {
  n_ = 0;
  std::fill(cos_.begin(), cos_.end(), 1.0);
  std::fill(sin_.begin(), sin_.end(), 0.0);
}

void HarmonicWalk::Next() {
  // cos n x = 2 cos x cos (n-1)x - cos (n-2)x, and the same for sin; the
  // rows start from n = 0 (cos 1, sin 0).
  ++n_;
  // The recurrence would need a row for n = -1 here, so the first harmonic is copied in and the
  // swap leaves the n = 0 row as the previous one.
  if (n_ == 1) {
    cos_prev_.swap(cos_);
    sin_prev_.swap(sin_);
    cos_ = cos1_;
    sin_ = sin1_;
    return;
  }
  for (size_t k = 0; k < points_; ++k) {
    // At an angle of 60 degrees, n = 2 gives 2 x 0.5 x 0.5 - 1 = -0.5, the cosine of 120 degrees.
    // The sine row uses the same factor 2 cos x.
    const double c = 2 * cos1_[k] * cos_[k] - cos_prev_[k];
    const double s = 2 * cos1_[k] * sin_[k] - sin_prev_[k];
    cos_prev_[k] = cos_[k];
    sin_prev_[k] = sin_[k];
    cos_[k] = c;
    sin_[k] = s;
  }
}

// The factor 2 fits n >= 1, where cos^2 averages 1/2, so a pure cosine yields 1. Before the first
// Next() the rows are 1 and 0 and the result would be twice the mean, so c[0] has to be found
// separately.
void HarmonicWalk::Coefficients(const std::vector<double>& weighted_f,
                                const std::vector<double>& weighted_g, Complex* cf,
                                Complex* cg) const {
  const size_t n = points_;
  const double* c = cos_.data();
  const double* s = sin_.data();
  const double* wf = weighted_f.data();
  const double* wg = weighted_g.data();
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
  // The one to three points left over join the first partial sum; 10 points make two blocks of
  // four and two here.
  for (; k < n; ++k) {
    fr[0] += wf[k] * c[k];
    fi[0] += wf[k] * s[k];
    gr[0] += wg[k] * c[k];
    gi[0] += wg[k] * s[k];
  }
  // e^{-i n w t}: the sine's sign turns.
  *cf = 2.0 * Complex(fr[0] + fr[1] + fr[2] + fr[3], -(fi[0] + fi[1] + fi[2] + fi[3]));
  *cg = 2.0 * Complex(gr[0] + gr[1] + gr[2] + gr[3], -(gi[0] + gi[1] + gi[2] + gi[3]));
}

void HarmonicWalk::AddTerm(Complex c, std::vector<double>* out) const {
  const double re = c.real(), im = c.imag();
  double* o = out->data();
  // The real part of (re + i im)(cos + i sin); out must already hold a value for each point, as
  // the term is added to it.
  for (size_t k = 0; k < points_; ++k) o[k] += re * cos_[k] - im * sin_[k];
}

void HarmonicWalk::AddTerms(Complex a, std::vector<double>* out_a, Complex b,
                            std::vector<double>* out_b) const {
  const double ar = a.real(), ai = a.imag(), br = b.real(), bi = b.imag();
  double* oa = out_a->data();
  double* ob = out_b->data();
  for (size_t k = 0; k < points_; ++k) {
    oa[k] += ar * cos_[k] - ai * sin_[k];
    ob[k] += br * cos_[k] - bi * sin_[k];
  }
}

// Here a and b belong to the harmonic being moved to, not the one current at the call.
void HarmonicWalk::NextAddTerms(Complex a, std::vector<double>* out_a, Complex b,
                                std::vector<double>* out_b) {
  if (n_ == 0) {
    Next();
    AddTerms(a, out_a, b, out_b);
    return;
  }
  ++n_;
  const double ar = a.real(), ai = a.imag(), br = b.real(), bi = b.imag();
  // Distinct arrays, so the loop vectorizes.
  double* __restrict oa = out_a->data();
  // The restrict promise binds the caller too: out_a and out_b must be different vectors.
  double* __restrict ob = out_b->data();
  const double* __restrict c1 = cos1_.data();
  double* __restrict cn = cos_.data();
  double* __restrict sn = sin_.data();
  double* __restrict cp = cos_prev_.data();
  double* __restrict sp = sin_prev_.data();
  for (size_t k = 0; k < points_; ++k) {
    const double c = 2 * c1[k] * cn[k] - cp[k];
    const double s = 2 * c1[k] * sn[k] - sp[k];
    cp[k] = cn[k];
    sp[k] = sn[k];
    cn[k] = c;
    sn[k] = s;
    oa[k] += ar * c - ai * s;
    ob[k] += br * c - bi * s;
  }
}

// Here a and b belong to the harmonic current at the call, while cf and cg are for the one after
// it. The terms of the last harmonic analysed are therefore still to be added by the caller.
void HarmonicWalk::AddTermsNextCoefficients(Complex a, std::vector<double>* out_a, Complex b,
                                            std::vector<double>* out_b,
                                            const std::vector<double>& weighted_f,
                                            const std::vector<double>& weighted_g, Complex* cf,
                                            Complex* cg) {
  // Before the first harmonic a and b are ignored and the outputs stay untouched.
  if (n_ == 0) {
    Next();
    Coefficients(weighted_f, weighted_g, cf, cg);
    return;
  }
  ++n_;
  const double ar = a.real(), ai = a.imag(), br = b.real(), bi = b.imag();
  double* oa = out_a->data();
  double* ob = out_b->data();
  const double* wf = weighted_f.data();
  const double* wg = weighted_g.data();
  // Single running sums add in another order than Coefficients(), so the last digits may differ.
  double fr = 0, fi = 0, gr = 0, gi = 0;
  for (size_t k = 0; k < points_; ++k) {
    // The old values are kept in locals because the rows are overwritten further down while the
    // terms and the recurrence still need them.
    const double c = cos_[k], s = sin_[k];
    oa[k] += ar * c - ai * s;
    ob[k] += br * c - bi * s;
    const double c_next = 2 * cos1_[k] * c - cos_prev_[k];
    const double s_next = 2 * cos1_[k] * s - sin_prev_[k];
    cos_prev_[k] = c;
    sin_prev_[k] = s;
    cos_[k] = c_next;
    sin_[k] = s_next;
    fr += wf[k] * c_next;
    fi += wf[k] * s_next;
    gr += wg[k] * c_next;
    gi += wg[k] * s_next;
  }
  *cf = 2.0 * Complex(fr, -fi);
  *cg = 2.0 * Complex(gr, -gi);
}

void EvaluateSeries(const std::vector<double>& time_s, double period_s,
                    const std::vector<Complex>& c, std::vector<double>* out) {
  // Earlier contents are replaced, and an empty series gives zeros. This happens before the walk
  // reads the times, so out must not be the time vector itself.
  out->assign(time_s.size(), c.empty() ? 0.0 : c[0].real());
  HarmonicWalk walk(time_s, period_s);
  for (size_t n = 1; n < c.size(); ++n) {
    walk.Next();
    walk.AddTerm(c[n], out);
  }
}

}  // namespace tervolin::pump
