// The card report table.
#include "render/report_table.h"

#include <array>
#include <cstdint>
#include <string>

#include "platform/gbk.h"
#include "render/card_chart.h"
#include "render/chart_texts.h"
#include "render/geometry.h"
#include "render/selected.h"

namespace tervolin {
namespace {

constexpr int kColumns = 9;
constexpr int kTitleTenths = 140;
constexpr int kCellTenths = 100;
constexpr int kIndent = 10;

struct Column {
  const char* header;  // UTF-8 here, GBK on the surface
  int width;
};
constexpr Column kColumnTable[kColumns] = {
    {"井号", 100}, {"日期", 200},     {"最大载荷", 80},  {"最小载荷", 80}, {"冲程", 80},
    {"冲次", 80},  {"理论产量", 100}, {"实际产量", 100}, {"泵效", 80},
};

const CString& SongTi() {
  static const CString face = Gbk("宋体");
  return face;
}

CString Fixed(const char* format, double v) {
  CString s;
  s.Format(format, v);
  return s;
}

// The nine texts of a card's row. The loads are divided in double
// precision here, unlike the chart's.
using RowOfTexts = std::array<CString, kColumns>;

RowOfTexts RowTexts(const Figure& card) {
  RowOfTexts texts;
  texts[0] = card.ID;
  texts[1] = card.RQ;
  texts[2] = Fixed("%.2f", static_cast<double>(card.MaxF) / 100);
  texts[3] = Fixed("%.2f", static_cast<double>(card.MinF) / 100);
  texts[4] = Fixed("%.3f", card.chongcheng);
  texts[5] = Fixed("%.2f", card.chongci);
  texts[6] = Fixed("%.2f", card.llcl);
  texts[7] = Fixed("%.2f", card.cl);
  texts[8] = Fixed("%.2f", card.bx);
  return texts;
}

// One row of nine cells between top and bottom, outlined and written.
void DrawRow(CDC& dc, int64_t left, int64_t top, int64_t bottom, const RowOfTexts& texts) {
  int64_t x = left;
  for (int c = 0; c < kColumns; ++c) {
    const CRect cell(Clamp32(x), Clamp32(top), Clamp32(x + kColumnTable[c].width), Clamp32(bottom));
    DrawFrame(dc, cell);
    DrawCellText(cell, dc, kCellTenths, 0, texts[c]);
    x += kColumnTable[c].width;
  }
}

}  // namespace

void DrawCellText(const CRect& cell, CDC& dc, int tenths_of_point, int centre,
                  const CString& text) {
  SelectedFont font(dc, tenths_of_point, SongTi());
  const CSize size = dc.GetTextExtent(text);
  const int64_t width = int64_t{cell.right} - cell.left;
  const int64_t height = int64_t{cell.bottom} - cell.top;
  const int64_t left = centre == 1 ? cell.left + (width - size.cx) / 2 : cell.left + kIndent;
  const int64_t top = cell.top + (height - size.cy) / 2;
  CRect box(Clamp32(left), Clamp32(top), Clamp32(left + size.cx), Clamp32(top + size.cy));
  dc.DrawText(text, &box, DT_SINGLELINE);
}

void DrawReportTable(CDC& dc, const CRect& rect, FigureS* list) {
  static const CString kTitle = Gbk("示功图报表");
  static const RowOfTexts kHeaders = [] {
    RowOfTexts h;
    for (int c = 0; c < kColumns; ++c) h[c] = Gbk(kColumnTable[c].header);
    return h;
  }();
  const int64_t left = rect.left;
  const int64_t top = rect.top;

  // The title cell's right edge is the sum of the rectangle's left and
  // right: the rectangle's right edge only when its left is 0.
  const CRect title(rect.left, Clamp32(top + 10), Clamp32(left + rect.right), Clamp32(top + 50));
  DrawFrame(dc, title);
  DrawCellText(title, dc, kTitleTenths, 1, kTitle);

  DrawRow(dc, left, top + 50, top + 80, kHeaders);

  int64_t row_top = top + 80;
  for (FigureS* card = list; card != nullptr; card = card->next, row_top += 20) {
    card->bx = Efficiency(card->llcl, card->cl);
    DrawRow(dc, left, row_top, row_top + 20, RowTexts(*card));
  }
  // No closing outline after the last row: the columns give it no right
  // edge.
}

}  // namespace tervolin
