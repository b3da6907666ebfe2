// The message panel of a card that has just arrived: the chart's caption,
// its seven figures and the chart, with the values the panel computed
// itself, and the summary record it returns.
#ifndef TERVOLIN_RENDER_MESSAGE_PANEL_H_
#define TERVOLIN_RENDER_MESSAGE_PANEL_H_

#include "render/chart_texts.h"
#include "tervolin/cdc.h"
#include "tervolin/crect.h"
#include "tervolin/cstring.h"
#include "tervolin/records.h"

namespace tervolin {

struct PanelValues {
  CString well_name;  // from the address lookup (GBK)
  CString time_text;  // "20yy-mm-dd hh:mm:ss" of the packet
  ChartFigures figures;
};

// The caption line: well name and time text.
void DrawPanelCaption(CDC& dc, const CRect& rect, const PanelValues& values);

// The seven figures, then the chart of card (which it only reads).
void DrawPanelBody(CDC& dc, const CRect& rect, const PanelValues& values, const Figure& card);

// The summary of what the panel shows; Reserved is 0.
Report_s PanelReport(const PanelValues& values);

}  // namespace tervolin

#endif  // TERVOLIN_RENDER_MESSAGE_PANEL_H_
