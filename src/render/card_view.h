// The card view the chart export draws: caption, figures and chart of the
// first card of a list.
#ifndef TERVOLIN_RENDER_CARD_VIEW_H_
#define TERVOLIN_RENDER_CARD_VIEW_H_

#include "tervolin/cdc.h"
#include "tervolin/crect.h"
#include "tervolin/records.h"

namespace tervolin {

// Draws the first card of list (nothing for an empty list) and writes its
// bx; the rest of the list is not touched and nothing is released.
void DrawCardView(CDC& dc, const CRect& rect, FigureS* list);

}  // namespace tervolin

#endif  // TERVOLIN_RENDER_CARD_VIEW_H_
