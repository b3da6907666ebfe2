// Everitt and Jennings' finite-difference method: the damped wave equation
// marched down the rod string from the surface, node by node, over one
// periodic cycle on a uniform time grid.
#ifndef TERVOLIN_PUMP_FINITE_DIFFERENCE_H_
#define TERVOLIN_PUMP_FINITE_DIFFERENCE_H_

#include <vector>

#include "rod_string.h"

namespace tervolin::pump {

// Space steps of a section for time step dt: the fewest equal steps with
// dx <= a dt, the condition under which the march is stable (with equality
// it is exact for an undamped uniform rod).
int SpaceSteps(double section_length_m, double wave_speed_m_s, double dt_s);

// position and load: the polished rod's position and dynamic load (less
// the rods' buoyant weight) at M equal time steps over one period (M >= 3).
// Writes the rods' bottom end position and load at the same times.
void EverittJenningsMarch(const RodString& rods, double period_s,
                          const std::vector<double>& position, const std::vector<double>& load,
                          std::vector<double>* pump_position, std::vector<double>* pump_load);

}  // namespace tervolin::pump

#endif  // TERVOLIN_PUMP_FINITE_DIFFERENCE_H_
