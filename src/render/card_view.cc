// The chart export's drawing of one card.
#include "render/card_view.h"

#include "render/card_chart.h"
#include "render/chart_texts.h"

namespace tervolin {

void DrawCardView(CDC& dc, const CRect& rect, FigureS* list) {
  if (list == nullptr) return;
  Figure& card = *list;
  DrawCaption(dc, rect, card.ID, card.RQ);
  card.bx = Efficiency(card.llcl, card.cl);
  DrawFigures(dc, rect, FiguresOf(card));
  DrawCardChart(dc, card, rect);
}

}  // namespace tervolin
