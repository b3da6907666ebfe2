// Gibbs' method: the damped wave equation solved one Fourier harmonic at a
// time and carried down the rod string section by section.
#ifndef TERVOLIN_PUMP_GIBBS_H_
#define TERVOLIN_PUMP_GIBBS_H_

#include <vector>

#include "fourier.h"
#include "rod_string.h"

namespace tervolin::pump {

// From the series (FourierSeries form) of the polished rod's position and
// of its dynamic load (the load less the rods' buoyant weight), the series
// of the rods' bottom end: position (less the static stretch of the mean
// load) and load. Each harmonic n solves u_tt = a^2 u_xx - c u_t with
// u = U(x) e^{i n w t}; the mean (n = 0) is the static solution.
void GibbsTransfer(const RodString& rods, double period_s, const std::vector<Complex>& position,
                   const std::vector<Complex>& load, std::vector<Complex>* pump_position,
                   std::vector<Complex>* pump_load);

}  // namespace tervolin::pump

#endif  // TERVOLIN_PUMP_GIBBS_H_
