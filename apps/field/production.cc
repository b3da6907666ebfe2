// LikelyProductionOf.
#include "field/production.h"

namespace tervolin::app {

// Chooses between two production figures, the pump condition's name being matched exactly, and
// flags which one was taken.
bool DeliversNothing(std::string_view condition) {
  return condition == "rod_part" || condition == "gas_lock";
}

LikelyProduction LikelyProductionOf(double surface_m3d, std::string_view condition,
                                    std::optional<double> displacement_m3d) {
  if (displacement_m3d) {
    if (DeliversNothing(condition)) return {*displacement_m3d, true};
    // Written as !(> 0) so that a NaN surface figure also gives way: NaN beside 12.5 returns
    // {12.5, true}.
    if (!(surface_m3d > 0) && *displacement_m3d > 0) return {*displacement_m3d, true};
  }
  return {surface_m3d, false};
}

}  // namespace tervolin::app
