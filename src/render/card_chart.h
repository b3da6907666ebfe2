// The card chart: outline, plot frame, dotted grid with its scales, the two
// arrowed axes and the card's closed curve.
#ifndef TERVOLIN_RENDER_CARD_CHART_H_
#define TERVOLIN_RENDER_CARD_CHART_H_

#include "tervolin/cdc.h"
#include "tervolin/crect.h"
#include "tervolin/records.h"

namespace tervolin {

// Grid (dotted red), axis (solid black) and curve (solid blue) pens.
constexpr COLORREF kGridColour = RGB(255, 0, 0);
constexpr COLORREF kAxisColour = RGB(0, 0, 0);
constexpr COLORREF kCurveColour = RGB(0, 0, 255);

// The plot area of a chart drawn in rect.
CRect PlotArea(const CRect& rect);

// Outline of rect in the current pen, clockwise from the top-left corner.
void DrawFrame(CDC& dc, const CRect& rect);

// Grid lines and scale labels around the plot area p in the current pen,
// then the axes with arrows and units in a black pen of their own. top_load
// and bottom_load are hundredths of a kN, the positions metres.
void DrawAxes(CDC& dc, const CRect& p, int top_load, int bottom_load, int right_pos, int left_pos);

// The chart of card inside rect; the card is only read. Leaves the surface
// with the pen it came with.
void DrawCardChart(CDC& dc, const Figure& card, const CRect& rect);

}  // namespace tervolin

#endif  // TERVOLIN_RENDER_CARD_CHART_H_
