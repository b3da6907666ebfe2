// Gearbox torque over the cycle (API 11E's form: torque factor x (load -
// structural unbalance) - counterbalance torque), its peaks against the
// rating, the counterbalance that levels them and the permissible load.
#ifndef TERVOLIN_LOADING_GEARBOX_TORQUE_H_
#define TERVOLIN_LOADING_GEARBOX_TORQUE_H_

#include <span>

#include "tervolin/loading.h"
#include "unit_kinematics.h"

namespace tervolin::loading {

// The crank angle of each card point, rad in [0, 2 pi): from the times at
// constant crank speed, the bottom of the card on the unit's bottom and
// the rest fitted on the positions (least squares over the phase); or,
// times_measured false, from each position on the unit's upstroke or
// downstroke as the card's order says.
std::vector<double> CrankAngles(const UnitModel& unit, std::span<const double> time_s,
                                std::span<const double> position_m, double period_s,
                                bool times_measured);

// Fills the torque figures for a card (time, position, load in physical
// order) on a unit.
void FillGearboxTorque(const UnitModel& unit, std::span<const double> time_s,
                       std::span<const double> position_m, std::span<const double> load_n,
                       double period_s, bool times_measured, Loading* out);

}  // namespace tervolin::loading

#endif  // TERVOLIN_LOADING_GEARBOX_TORQUE_H_
