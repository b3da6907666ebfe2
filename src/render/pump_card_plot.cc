// DrawPumpCardPlot: the pump card chart on a caller's surface. A host
// surface that throws ends the drawing (nothing else to undo); only the
// allocator's exception goes on to the caller.
#include "tervolin/pump_card_plot.h"

#include <new>

#include "render/pump_card_chart.h"
#include "tervolin/gbk.h"

namespace tervolin {

void DrawPumpCardPlot(CDC* dc, CRect rect, const PumpCardInput& surface,
                      const PumpCardResult& pump) {
  DrawPumpCardPlot(dc, rect, surface, pump, PumpCardPlotOptions());
}

void DrawPumpCardPlot(CDC* dc, CRect rect, const PumpCardInput& surface, const PumpCardResult& pump,
                      const PumpCardPlotOptions& options) {
  if (dc == nullptr) return;
  try {
    DrawPumpCardChart(*dc, rect, surface, pump, CString(Utf8ToGbk(options.heading)));
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
  }
}

}  // namespace tervolin
