// The rod string checked against its own card: the weight the pump card's
// downstroke asks (the plunger carries nothing while the travelling valve
// is open), the stiffness its pickup asks (a right string leaves no
// stretch on the pump card), what steel rods that reach the pump can weigh,
// and the figures of the record the card disagrees with.
#ifndef TERVOLIN_PUMP_ROD_CHECK_H_
#define TERVOLIN_PUMP_ROD_CHECK_H_

#include <optional>
#include <vector>

#include "rod_string.h"
#include "strokes.h"
#include "tervolin/pump_card.h"

namespace tervolin::pump {

// What the check reads besides the pump card.
struct RodCheckInput {
  const RodString* rods = nullptr;  // as the pump card was computed with
  double pump_depth_m = 0;
  double fluid_density_kg_m3 = 0;
  double expected_fluid_load_n = 0;  // 0 or pump assumed: no fluid-load check
  bool pump_assumed = false;
  double tubing_stretch_m = 0;  // F0 L / (E A) of unanchored tubing
  double surface_load_range_n = 0;
  double surface_peak_load_n = 0;
};

// The string as a spring, N/m: 1 / sum(L / (E A)).
double Stiffness(const RodString& rods);

// Where the upstroke's load passes half the fluid load, m of plunger
// travel from the bottom; negative when it passes before the bottom (the
// computed plunger still going down under load: a string stiffer than
// taken). Nothing for a card without a fluid load.
std::optional<double> HalfLoadPickup(const std::vector<PumpCardPoint>& p, const StrokeReading& s);

// The check of a card computed with the rods of `in`: weight, stiffness
// and their bounds in `check`, the doubts a given string's card raises.
// Returns the area scale (all sections alike) the pickup asks, bounded to
// steel rods of 16 to 28.6 mm, for an assumed string to be fitted with;
// nothing when the card cannot tell (no fluid load).
std::optional<double> CheckRods(const std::vector<PumpCardPoint>& p, const StrokeReading& s,
                                const RodCheckInput& in, PumpRodCheck* check,
                                std::vector<PumpDataDoubt>* doubts);

// The depth where a string hanging `weight_n` (buoyant) ends, walking its
// sections from the surface; the string's length when it weighs less.
double DepthOfWeight(const RodString& rods, double fluid_density_kg_m3, double weight_n);

// Whether the card's downstroke may carry the weight fit: a pump lifting
// most of its load and delivering (a pump transferring none keeps its
// offset as evidence).
bool CardLifts(const std::vector<PumpCardPoint>& p, const StrokeReading& s,
               const RodCheckInput& in);

}  // namespace tervolin::pump

#endif  // TERVOLIN_PUMP_ROD_CHECK_H_
