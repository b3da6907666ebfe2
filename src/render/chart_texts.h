// The texts around a card chart, shared by the chart export and the
// message panel: the caption line and the seven figures under the chart.
#ifndef TERVOLIN_RENDER_CHART_TEXTS_H_
#define TERVOLIN_RENDER_CHART_TEXTS_H_

#include "tervolin/cdc.h"
#include "tervolin/crect.h"
#include "tervolin/cstring.h"
#include "tervolin/records.h"

namespace tervolin {

// The seven figures as shown, single precision.
struct ChartFigures {
  float max_load = 0;    // kN (MaxF / 100)
  float min_load = 0;    // kN (MinF / 100)
  float stroke = 0;      // m
  float rate = 0;        // strokes per minute
  float q_theory = 0;    // m3/d
  float q_actual = 0;    // m3/d
  float efficiency = 0;  // ratio
};

// "井号：" and the well name, then the time text, in the current font.
void DrawCaption(CDC& dc, const CRect& rect, const CString& well_name, const CString& time);

// The seven figures, in the current font, maximum load first.
void DrawFigures(CDC& dc, const CRect& rect, const ChartFigures& figures);

// A card's own figures, its bx as the efficiency.
ChartFigures FiguresOf(const Figure& card);

// The pump efficiency the drawings write into bx: cl / llcl when llcl is
// above 0, else 0.
inline float Efficiency(float llcl, float cl) { return llcl > 0 ? cl / llcl : 0.0f; }

// Loads of hundredths of a kN shown in kN; the quotient is kept in single
// precision before it is formatted.
inline float LoadKn(float hundredths) { return hundredths / 100; }

}  // namespace tervolin

#endif  // TERVOLIN_RENDER_CHART_TEXTS_H_
