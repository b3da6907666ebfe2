// The rods' damping of one card: the factor nu for which the pump card's
// work over a cycle equals the hydraulic work the pump did (the fluid
// load over the travel with both loads on it), found from the surface card's
// harmonics without making the card again for every trial.
#ifndef TERVOLIN_PUMP_DAMPING_H_
#define TERVOLIN_PUMP_DAMPING_H_

#include <optional>
#include <vector>

#include "fourier.h"
#include "rod_string.h"

namespace tervolin::pump {

// Range of nu a calibration may give; beyond it the card's work is not
// the rods' damping (a card that is not a pump's, rods not as given) and
// the fixed value stands.
constexpr double kMinDamping = 0.02;
constexpr double kMaxDamping = 0.5;

// Work over one cycle, J, of a card given by its harmonics 1..H (u[h - 1]
// the position's, f[h - 1] the load's, as HarmonicWalk's coefficients):
// the integral of load over position, clockwise positive.
double HarmonicWork(const std::vector<Complex>& u, const std::vector<Complex>& f);

// The pump card's harmonics for damping nu from the surface card's.
void PumpHarmonics(const RodString& rods, double nu, double w1,
                   const std::vector<Complex>& surface_u, const std::vector<Complex>& surface_f,
                   std::vector<Complex>* pump_u, std::vector<Complex>* pump_f);

// The hydraulic work of a pump card, J: the fluid load the well's
// pressures put on the plunger (not the card's own, which a wrong damping
// raises on the upstroke as much as the card's work) over the travel
// between the upstroke's and the downstroke's half-load crossings.
// Nothing when the card does not show this pump lifting over most of the
// stroke (no fluid load or one far from the expected, a fill below 0.3, a
// gradual pickup or fall):
// a compression's or a parted string's work says nothing of the rods.
std::optional<double> HydraulicWork(const std::vector<PumpCardPoint>& points,
                                    double expected_fluid_load_n);

// The nu whose work is `target` on the line through two trials (nu a and
// b with their works; the work falls nearly linearly with nu), when it
// lies within kMinDamping..kMaxDamping; else nothing.
std::optional<double> SecantDamping(double a, double work_a, double b, double work_b,
                                    double target);

}  // namespace tervolin::pump

#endif  // TERVOLIN_PUMP_DAMPING_H_
