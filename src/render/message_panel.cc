// The message panel's drawing and its summary record.
#include "render/message_panel.h"

#include "render/card_chart.h"

namespace tervolin {

// Hands one PanelValues to the caption, the body and the returned record, so all three carry the
// same computed values. Nothing is calculated here, and no state is kept between the calls.
void DrawPanelCaption(CDC& dc, const CRect& rect, const PanelValues& values) {
  DrawCaption(dc, rect, values.well_name, values.time_text);
}

// The written figures come from values, while card goes only to the chart call. Nothing compares
// the two, so the caller must pass a matching pair.
void DrawPanelBody(CDC& dc, const CRect& rect, const PanelValues& values, const Figure& card) {
  DrawFigures(dc, rect, values.figures);
  DrawCardChart(dc, card, rect);
}

Report_s PanelReport(const PanelValues& values) {
  Report_s r;
  r.MaxLoad = values.figures.max_load;
  r.MinLoad = values.figures.min_load;
  r.Stroke = values.figures.stroke;
  r.StrokeRate = values.figures.rate;
  r.QTheory = values.figures.q_theory;
  r.QActual = values.figures.q_actual;
  r.Efficiency = values.figures.efficiency;
  r.WellName = values.well_name;
  r.TestTime = values.time_text;
  r.Reserved = 0;
  return r;
}

}  // namespace tervolin
