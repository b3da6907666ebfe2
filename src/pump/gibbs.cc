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

void GibbsHarmonic(const RodString& rods, double w, Complex u, Complex f, Complex* pump_u,
                   Complex* pump_f, double damping_per_s) {
  const double a2 = rods.wave_speed_m_s * rods.wave_speed_m_s;
  const double c = damping_per_s >= 0 ? damping_per_s : rods.damping_per_s;
  const Complex k = std::sqrt(Complex(w * w, -c * w) / a2);
  const Complex inv_k = std::conj(k) / std::norm(k);  // one division for all sections
  for (const RodElement& e : rods.sections) {
    const double ea = rods.modulus_pa * e.area_m2;
    Complex ck, sk;
    CosSin(k * e.length_m, &ck, &sk);
    const Complex u_next = Mul(u, ck) - Mul(f, Mul(sk, inv_k)) / ea;
    const Complex f_next = ea * Mul(Mul(u, k), sk) + Mul(f, ck);
    u = u_next;
    f = f_next;
  }
  *pump_u = u;
  *pump_f = f;
}

void GibbsMean(const RodString& rods, double u, double f, double* pump_u, double* pump_f) {
  for (const RodElement& e : rods.sections) u -= f * e.length_m / (rods.modulus_pa * e.area_m2);
  *pump_u = u;
  *pump_f = f;
}

}  // namespace tervolin::pump
