// Gibbs' harmonic solution of the damped wave equation along the rods.
//
// Positions U are taken upward and x downward, so the rod's tension is
// F = -E A dU/dx. For one harmonic, U'' = -k^2 U with k^2 = (w^2 - i c w) / a^2,
// and across a section of length L
//   U(L) = U(0) cos kL - F(0) / (E A) sin(kL) / k
//   F(L) = E A U(0) k sin kL + F(0) cos kL.
// Displacement and force carry over each joint unchanged.
#include "gibbs.h"

#include <cmath>

namespace tervolin::pump {
namespace {

// cos z and sin z of a complex z through the real functions (cheaper than
// the library's complex ones, same values).
void CosSin(Complex z, Complex* c, Complex* s) {
  const double e = std::exp(z.imag()), inv = 1 / e;
  const double ch = (e + inv) / 2, sh = (e - inv) / 2;
  const double cr = std::cos(z.real()), sr = std::sin(z.real());
  *c = Complex(cr * ch, -sr * sh);
  *s = Complex(sr * ch, cr * sh);
}

}  // namespace

void GibbsTransfer(const RodString& rods, double period_s, const std::vector<Complex>& position,
                   const std::vector<Complex>& load, std::vector<Complex>* pump_position,
                   std::vector<Complex>* pump_load) {
  const size_t terms = position.size();
  pump_position->assign(terms, Complex());
  pump_load->assign(terms, Complex());
  if (terms == 0) return;
  const double a2 = rods.wave_speed_m_s * rods.wave_speed_m_s;
  const double c = rods.damping_per_s;
  const double w1 = 2 * kPi / period_s;

  // The mean: no motion, a constant force and the stretch it causes.
  {
    double u = position[0].real();
    const double f = load[0].real();
    for (const RodElement& e : rods.sections) u -= f * e.length_m / (rods.modulus_pa * e.area_m2);
    (*pump_position)[0] = u;
    (*pump_load)[0] = f;
  }
  for (size_t n = 1; n < terms; ++n) {
    const double w = w1 * static_cast<double>(n);
    const Complex k = std::sqrt(Complex(w * w, -c * w) / a2);
    Complex u = position[n], f = load[n];
    for (const RodElement& e : rods.sections) {
      const double ea = rods.modulus_pa * e.area_m2;
      Complex ck, sk;
      CosSin(k * e.length_m, &ck, &sk);
      const Complex u_next = Mul(u, ck) - Mul(f, sk / k) / ea;
      const Complex f_next = ea * Mul(Mul(u, k), sk) + Mul(f, ck);
      u = u_next;
      f = f_next;
    }
    (*pump_position)[n] = u;
    (*pump_load)[n] = f;
  }
}

}  // namespace tervolin::pump
