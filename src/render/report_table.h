// The card report table: a title cell, a header row of nine columns and a
// row of nine cells per card, each outlined in the current pen.
#ifndef TERVOLIN_RENDER_REPORT_TABLE_H_
#define TERVOLIN_RENDER_REPORT_TABLE_H_

#include "tervolin/cdc.h"
#include "tervolin/crect.h"
#include "tervolin/cstring.h"
#include "tervolin/records.h"

namespace tervolin {

// Draws the table of list from rect's left and top (its bottom is not
// used: a long list draws past it) and writes every card's bx. The list is
// walked, not released. Creates no pen; leaves the surface's font as it was.
void DrawReportTable(CDC& dc, const CRect& rect, FigureS* list);

// Writes text in "宋体" at tenths_of_point, vertically centred in cell and
// horizontally centred when centre is 1, else 10 units in from the left.
// The text is not clipped to the cell.
void DrawCellText(const CRect& cell, CDC& dc, int tenths_of_point, int centre, const CString& text);

}  // namespace tervolin

#endif  // TERVOLIN_RENDER_REPORT_TABLE_H_
