// Rod loads and stresses at each taper's top over the cycle, the modified
// Goodman diagram's share of each, and compression at the bottom.
#ifndef TERVOLIN_LOADING_TAPER_LOADING_H_
#define TERVOLIN_LOADING_TAPER_LOADING_H_

#include "pump/rod_loads.h"
#include "tervolin/loading.h"

namespace tervolin::loading {

// Allowable maximum stress of the modified Goodman diagram (API RP 11BR):
// Sa = (T / 4 + 0.5625 Smin) SF.
double GoodmanAllowablePa(double tensile_strength_pa, double min_stress_pa,
                          double service_factor);
// (Smax - Smin) / (Sa - Smin); a range that leaves no room (Sa <= Smin)
// reads as kGoodmanBeyond.
double GoodmanLoading(double max_stress_pa, double min_stress_pa, double allowable_pa);
constexpr double kGoodmanBeyond = 9.99;

// Fills the rod figures of out (tapers, weights, compression) from the
// wave equation's loads. The load at depth x is the dynamic load plus the
// buoyant weight of the rods below x as the pump card took them (the
// input's rod density): the measured load at the surface, the pump card's
// at the pump. The weights reported are with couplings
// (RodWeightInAirNPerM).
// Fails with kInvalidArgument for an unknown grade, a strength or service
// factor not above 0, or more grades than rods.
Status FillTaperLoading(const PumpCardInput& input, const pump::RodLoads& loads,
                        const LoadingWell& well, Loading* out);

}  // namespace tervolin::loading

#endif  // TERVOLIN_LOADING_TAPER_LOADING_H_
