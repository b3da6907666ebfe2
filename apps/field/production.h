// The production a card stands for, the same on every surface (the
// command's lines and exports, the viewer): the surface analysis's
// production, except where the pump card says better. A pump that
// delivers nothing (a parted rod, a gas-locked pump) produces its pump
// card's displacement, not the surface estimate of a card that pumps no
// liquid; and where the surface analysis gives no production (it refused
// the card's shape) the pump card's delivery, net stroke x plunger area x
// rate, stands for it: never 0 beside a pump card that moves fluid.
#ifndef TERVOLIN_APPS_FIELD_PRODUCTION_H_
#define TERVOLIN_APPS_FIELD_PRODUCTION_H_

#include <optional>
#include <string_view>

namespace tervolin::app {

// Whether a condition's pump delivers nothing.
bool DeliversNothing(std::string_view condition);

struct LikelyProduction {
  double m3d = 0;          // m3/d
  bool from_pump = false;  // the pump card's displacement
};

// surface_m3d: the surface analysis's production; condition and
// displacement_m3d: the card's pump card's, when it has one.
LikelyProduction LikelyProductionOf(double surface_m3d, std::string_view condition,
                                    std::optional<double> displacement_m3d);

// The name machine output gives the source ("production_source").
inline const char* ProductionSourceName(bool from_pump) {
  return from_pump ? "pump" : "surface card";
}

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_FIELD_PRODUCTION_H_
