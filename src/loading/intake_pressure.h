// The pump's intake pressure from its card's fluid load, the fluid level
// it stands for, and the power at the polished rod and at the pump.
#ifndef TERVOLIN_LOADING_INTAKE_PRESSURE_H_
#define TERVOLIN_LOADING_INTAKE_PRESSURE_H_

#include <span>

#include "tervolin/loading.h"

namespace tervolin::loading {

// The work round a closed loop of (position, load), J: the shoelace area,
// positive for a loop run clockwise (position right, load up).
double LoopWork(std::span<const double> position_m, std::span<const double> load_n);

// Fills the intake figures: Pi = Pd - Fo / Ap with Pd = tubing-head
// pressure + rho g depth. Nothing (intake_known false, the reason in
// intake_note) for an assumed pump, a card with no fluid load on the
// plunger, or a Pi well below 0. Fails with kInvalidArgument for a
// pressure that is negative or not finite.
Status FillIntakePressure(const PumpCardInput& input, const PumpCardResult& pump,
                          const LoadingWell& well, Loading* out);

// Polished rod power, pump power and their ratio from the two cards.
void FillPower(const PumpCardInput& input, const PumpCardResult& pump, Loading* out);

}  // namespace tervolin::loading

#endif  // TERVOLIN_LOADING_INTAKE_PRESSURE_H_
