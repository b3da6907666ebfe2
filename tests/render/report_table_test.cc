// The report exports on the recording surface: cells and their texts,
// rows past the rectangle, the title cell from L to L + R, bx, fonts, and
// who releases the list. Recording extents: em 13 at 10 points, 18 at 14;
// a text is bytes x em / 2 wide.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tervolin/cdc.h"
#include "tervolin/exports.h"
#include "tervolin/recording_dc.h"
#include "testing/test_support.h"
#include "transcript.h"

namespace tervolin {
namespace {

using testing::Lines;
using testing::ToGbk;
using testing::Transcript;

FigureS* NewCard(const char* id, float llcl, float cl) {
  auto* card = new FigureS;
  card->ID = id;
  card->RQ = "2006-03-09 08:05:00";
  card->MaxF = 1004.5f;  // 10.045 in double prints 10.04 (10.05 in single precision)
  card->MinF = 1000;
  card->chongcheng = 2.5f;
  card->chongci = 5.5f;
  card->llcl = llcl;
  card->cl = cl;
  return card;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class ReportTable : public ::testing::Test {
 protected:
  testing::HostSurface host;
  RecordingDC& dc = host.dc;
};

TEST_F(ReportTable, TitleHeaderAndCardCells) {
  FigureS* card = NewCard("W1", 20, 10);
  DrawReport_URDLL(&dc, CRect(100, 5, 1000, 0), card);

  // Title centred from L to L + R; headers and cells 10 in from the left;
  // all centred vertically. Loads divided in double precision.
  const std::vector<std::string> expected = {
      "draw 555 26 645 44 0x20 示功图报表 宋体/140",
      "draw 110 63 136 76 0x20 井号 宋体/100",
      "draw 210 63 236 76 0x20 日期 宋体/100",
      "draw 410 63 462 76 0x20 最大载荷 宋体/100",
      "draw 490 63 542 76 0x20 最小载荷 宋体/100",
      "draw 570 63 596 76 0x20 冲程 宋体/100",
      "draw 650 63 676 76 0x20 冲次 宋体/100",
      "draw 730 63 782 76 0x20 理论产量 宋体/100",
      "draw 830 63 882 76 0x20 实际产量 宋体/100",
      "draw 930 63 956 76 0x20 泵效 宋体/100",
      "draw 110 88 123 101 0x20 W1 宋体/100",
      "draw 210 88 333 101 0x20 2006-03-09 08:05:00 宋体/100",
      "draw 410 88 442 101 0x20 10.04 宋体/100",
      "draw 490 88 522 101 0x20 10.00 宋体/100",
      "draw 570 88 602 101 0x20 2.500 宋体/100",
      "draw 650 88 676 101 0x20 5.50 宋体/100",
      "draw 730 88 762 101 0x20 20.00 宋体/100",
      "draw 830 88 862 101 0x20 10.00 宋体/100",
      "draw 930 88 956 101 0x20 0.50 宋体/100",
  };
  EXPECT_EQ(Lines(dc, "draw "), expected);

  const std::vector<std::string> all = Transcript(dc);
  // Each cell: outline in the host's pen, then its own font, measured and
  // drawn, then the host's font back. The title cell first.
  const std::vector<std::string> title(all.begin(), all.begin() + 9);
  EXPECT_EQ(title, (std::vector<std::string>{
                       "move 100 15", "line 1100 15 solid/2/008000", "line 1100 55 solid/2/008000",
                       "line 100 55 solid/2/008000", "line 100 15 solid/2/008000", "font 宋体/140",
                       "extent 示功图报表 宋体/140", "draw 555 26 645 44 0x20 示功图报表 宋体/140",
                       "font Arial/90"}));
  EXPECT_EQ(all.size(), 19u * 9);
  EXPECT_TRUE(Lines(dc, "pen ").empty());             // outlines use the surface's pen
  EXPECT_EQ(Lines(dc, "font 宋体/100").size(), 18u);  // a font per cell
  // Cell outlines: header row from y 55 to 85, the card's row 85 to 105,
  // column edges at L plus the widths.
  for (int x : {100, 200, 400, 480, 560, 640, 720, 820, 920}) {
    EXPECT_TRUE(Contains(all, "move " + std::to_string(x) + " 55")) << x;
    EXPECT_TRUE(Contains(all, "move " + std::to_string(x) + " 85")) << x;
  }
  EXPECT_TRUE(Contains(all, "line 1000 105 solid/2/008000"));
  EXPECT_EQ(dc.CurrentFont(), &host.font);
  EXPECT_EQ(dc.CurrentPen(), &host.pen);
  FreeFigureList(card);
}

TEST_F(ReportTable, RowsRunPastTheRectangleAndLongTextsPastTheirCells) {
  FigureS* list = NewCard("W1", 20, 10);
  list->next = NewCard("W2", 20, 10);
  list->next->next = NewCard("A-WELL-NAME-OF-THIRTY-BYTES-XY", 20, 10);
  DrawReport_URDLL(&dc, CRect(0, 0, 900, 50), list);  // bottom 50: not used
  const std::vector<std::string> all = Transcript(dc);
  EXPECT_TRUE(Contains(all, "move 0 120"));  // third row, 80 + 2 x 20
  EXPECT_TRUE(Contains(all, "line 900 140 solid/2/008000"));
  // 30 bytes: 195 wide, past the 100-wide cell, neither clipped nor cut.
  EXPECT_TRUE(Contains(all, "draw 10 123 205 136 0x20 A-WELL-NAME-OF-THIRTY-BYTES-XY 宋体/100"));
  FreeFigureList(list);
}

TEST_F(ReportTable, EmptyListDrawsTitleAndHeader) {
  DrawReport_URDLL(&dc, CRect(0, 0, 900, 0), nullptr);
  EXPECT_EQ(Lines(dc, "draw ").size(), 10u);
  DrawReport_DLL(&dc, CRect(0, 0, 900, 0), nullptr);  // nothing to release
  EXPECT_EQ(Lines(dc, "draw ").size(), 20u);
}

TEST_F(ReportTable, KeepingExportLeavesTheListWithBxWritten) {
  FigureS* list = NewCard("W1", 20, 10);
  list->next = NewCard("W2", 0, 10);  // no theoretical production: 0
  list->next->bx = 9;
  FigureS* second = list->next;
  DrawReport_URDLL(&dc, CRect(0, 0, 900, 0), list);
  EXPECT_EQ(list->bx, 0.5f);
  EXPECT_EQ(second->bx, 0.0f);
  EXPECT_EQ(list->next, second);
  EXPECT_TRUE(Contains(Lines(dc, "draw "), "draw 830 103 856 116 0x20 0.00 宋体/100"));

  // A null surface draws nothing and writes bx all the same.
  list->bx = 3;
  DrawReport_URDLL(nullptr, CRect(0, 0, 900, 0), list);
  EXPECT_EQ(list->bx, 0.5f);
  FreeFigureList(list);
}

// The releasing export takes the list over: nothing is freed here, so a
// node it did not release shows as a leak in the sanitizer build, and one
// released twice as a double free.
TEST_F(ReportTable, ReleasingExportFreesTheWholeList) {
  FigureS* list = NewCard("W1", 20, 10);
  list->next = NewCard("W2", 20, 10);
  list->next->next = NewCard("W3", 20, 10);
  DrawReport_DLL(&dc, CRect(0, 0, 900, 0), list);
  EXPECT_EQ(Lines(dc, "draw ").size(), 10u + 3 * 9);

  FigureS* undrawn = NewCard("W1", 20, 10);
  DrawReport_DLL(nullptr, CRect(0, 0, 900, 0), undrawn);  // released though not drawn
}

}  // namespace
}  // namespace tervolin
