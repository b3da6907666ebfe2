// The pump card chart: a surface card and its pump card together in real
// units (kN against m), with grid, scales, legend, the figures read from
// the pump card and its condition.
#ifndef TERVOLIN_RENDER_PUMP_CARD_CHART_H_
#define TERVOLIN_RENDER_PUMP_CARD_CHART_H_

#include "tervolin/cdc.h"
#include "tervolin/crect.h"
#include "tervolin/cstring.h"
#include "tervolin/pump_card.h"

namespace tervolin {

// Surface card (blue) and pump card (red) curves.
constexpr COLORREF kSurfaceCurveColour = RGB(0, 0, 255);
constexpr COLORREF kPumpCurveColour = RGB(220, 0, 0);
constexpr COLORREF kPumpGridColour = RGB(160, 160, 160);

// Draws inside rect: the condition in words ("fluid pound") with its
// confidence on the first line,
// the plot with dotted grid lines at round steps of load (kN) and position
// (m) and their labels, both closed curves, and under the plot the legend
// and the figures (gross and net stroke, fillage in percent, fluid load,
// pump displacement). surface gives the polished rod's positions and loads;
// points that are not finite are left out of the curves and the ranges.
// With no finite range, or a rect too small for a plot, only the texts
// are drawn. Leaves the surface with the pen and font it came with.
// heading (GBK), when not empty, goes before the condition on the first
// line.
void DrawPumpCardChart(CDC& dc, const CRect& rect, const PumpCardInput& surface,
                       const PumpCardResult& pump, const CString& heading = CString());

}  // namespace tervolin

#endif  // TERVOLIN_RENDER_PUMP_CARD_CHART_H_
