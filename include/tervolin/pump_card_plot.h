// The pump card chart on a drawing surface: a surface card and its pump
// card (tervolin/pump_card.h) together in real units, kN against m.
#ifndef TERVOLIN_PUMP_CARD_PLOT_H_
#define TERVOLIN_PUMP_CARD_PLOT_H_

#include <string>

#include "tervolin/legacy/cdc.h"
#include "tervolin/legacy/crect.h"
#include "tervolin/pump_card.h"
#include "tervolin/visibility.h"

namespace tervolin {

// Draws inside rect, on any surface: the pump's condition in words
// ("fluid pound") and confidence above the plot; a dotted grid at round steps with load (kN) and position
// (m) labels; the surface card of surface (its positions and loads) in
// blue and the pump card of pump in red, each a closed curve; under the
// plot a legend and the figures (gross and net stroke, fillage in
// percent, fluid load, pump displacement). Points that are not finite are left out. The
// surface ends with the pen and font it came with. A null dc draws
// nothing. Calls come from one thread per surface; nothing is kept.
TERVOLIN_EXPORT void DrawPumpCardPlot(CDC* dc, CRect rect, const PumpCardInput& surface,
                                      const PumpCardResult& pump);

// What a picture of one stored card says besides the plot.
struct PumpCardPlotOptions {
  // Put before the condition on the title line, UTF-8: the well and the
  // card's time, e.g. "K-104  2026-12-07 00:36:12"; empty: the condition
  // alone, as the four-argument form draws it.
  std::string heading;
};

// DrawPumpCardPlot with options.
TERVOLIN_EXPORT void DrawPumpCardPlot(CDC* dc, CRect rect, const PumpCardInput& surface,
                                      const PumpCardResult& pump,
                                      const PumpCardPlotOptions& options);

}  // namespace tervolin

#endif  // TERVOLIN_PUMP_CARD_PLOT_H_
