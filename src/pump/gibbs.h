// Gibbs' method: the damped wave equation solved one Fourier harmonic at a
// time and carried down the rod string section by section.
#ifndef TERVOLIN_PUMP_GIBBS_H_
#define TERVOLIN_PUMP_GIBBS_H_

#include <vector>

#include "fourier.h"
#include "rod_string.h"

namespace tervolin::pump {

// One harmonic of angular frequency w > 0 of the polished rod's position u
// and dynamic load f (the load less the rods' buoyant weight) carried to
// the rods' bottom end: solves u_tt = a^2 u_xx - c u_t with u = U(x) e^{i w t}.
// damping_per_s below 0: the rods' own.
void GibbsHarmonic(const RodString& rods, double w, Complex u, Complex f, Complex* pump_u,
                   Complex* pump_f, double damping_per_s = -1);

// The mean (w = 0): a constant force and the stretch it causes.
void GibbsMean(const RodString& rods, double u, double f, double* pump_u, double* pump_f);

}  // namespace tervolin::pump

#endif  // TERVOLIN_PUMP_GIBBS_H_
