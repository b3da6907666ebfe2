// The card chart export on the recording surface: the whole operation
// sequence of a small card, the scale labels' edge cases, the curve rules
// and what the export leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tervolin/cdc.h"
#include "tervolin/recording_dc.h"
#include "testing/test_support.h"
#include "transcript.h"

namespace tervolin {
namespace {

using testing::HostSurface;
using testing::Lines;
using testing::ToGbk;
using testing::Transcript;

// Three points: the first one 30 hundredths of a kN above the bottom of
// the range, so its truncation differs between the start and the close.
FigureS SmallCard() {
  FigureS card;
  card.ID = "W1";
  card.RQ = "2006-03-09 08:05:00";
  card.MaxW = 1;
  card.MinW = 0;
  card.MaxF = 2000;
  card.MinF = 1000;
  card.PointCount = 3;
  card.Points[0] = {0.0f, 1030};
  card.Points[1] = {1.0f, 2000};
  card.Points[2] = {0.5f, 1000};
  card.chongcheng = 2.5f;
  card.chongci = 5.5f;
  card.llcl = 20;
  card.cl = 10;
  return card;
}

TEST(CardChart, DrawsTheSmallCardOperationByOperation) {
  HostSurface host;
  FigureS card = SmallCard();
  GTVIEW_DLL(&host.dc, CRect(0, 0, 500, 300), &card);

  // Plot area (60, 30, 480, 200): hStep 17, wStep 42; grid red, axes black,
  // curve blue (COLORREF is 0x00BBGGRR). Texts in the host's font.
  const std::vector<std::string> expected = {
      "text 60 10 井号：W1 Arial/90",
      "text 250 10 2006-03-09 08:05:00 Arial/90",
      "text 20 240 最大载荷:20.00 Arial/90",
      "text 20 260 最小载荷:10.00 Arial/90",
      "text 140 240 冲程:2.500 Arial/90",
      "text 140 260 冲次:5.50 Arial/90",
      "text 240 240 理论产量:20.00 Arial/90",
      "text 240 260 实际产量:10.00 Arial/90",
      "text 360 240 泵效:0.50 Arial/90",
      "pen dot/1/0000ff",
      "move 0 0",
      "line 500 0 dot/1/0000ff",
      "line 500 300 dot/1/0000ff",
      "line 0 300 dot/1/0000ff",
      "line 0 0 dot/1/0000ff",
      "move 60 30",
      "line 480 30 dot/1/0000ff",
      "line 480 200 dot/1/0000ff",
      "line 60 200 dot/1/0000ff",
      "line 60 30 dot/1/0000ff",
      "move 60 47",
      "text 15 20 20.00 Arial/90",
      "text 15 37 19.00 Arial/90",
      "line 480 47 dot/1/0000ff",
      "move 60 64",
      "text 15 54 18.00 Arial/90",
      "line 480 64 dot/1/0000ff",
      "move 60 81",
      "text 15 71 17.00 Arial/90",
      "line 480 81 dot/1/0000ff",
      "move 60 98",
      "text 15 88 16.00 Arial/90",
      "line 480 98 dot/1/0000ff",
      "move 60 115",
      "text 15 105 15.00 Arial/90",
      "line 480 115 dot/1/0000ff",
      "move 60 132",
      "text 15 122 14.00 Arial/90",
      "line 480 132 dot/1/0000ff",
      "move 60 149",
      "text 15 139 13.00 Arial/90",
      "line 480 149 dot/1/0000ff",
      "move 60 166",
      "text 15 156 12.00 Arial/90",
      "line 480 166 dot/1/0000ff",
      "move 60 183",
      "text 15 173 11.00 Arial/90",
      "line 480 183 dot/1/0000ff",
      "move 60 200",
      "text 15 190 10.00 Arial/90",
      "move 102 30",
      "text 50 204 0.00 Arial/90",
      "text 92 204 0.20 Arial/90",
      "line 102 200 dot/1/0000ff",
      "move 144 30",
      "text 134 204 0.40 Arial/90",
      "line 144 200 dot/1/0000ff",
      "move 186 30",
      "text 176 204 0.60 Arial/90",
      "line 186 200 dot/1/0000ff",
      "move 228 30",
      "text 218 204 0.80 Arial/90",
      "line 228 200 dot/1/0000ff",
      "move 270 30",
      "text 260 204 1.00 Arial/90",
      "line 270 200 dot/1/0000ff",
      "move 312 30",
      "text 302 204 1.20 Arial/90",
      "line 312 200 dot/1/0000ff",
      "move 354 30",
      "text 344 204 1.40 Arial/90",
      "line 354 200 dot/1/0000ff",
      "move 396 30",
      "text 386 204 1.60 Arial/90",
      "line 396 200 dot/1/0000ff",
      "move 438 30",
      "text 428 204 1.80 Arial/90",
      "line 438 200 dot/1/0000ff",
      "move 480 30",
      "text 470 204 2.00 Arial/90",
      "pen solid/1/000000",
      "move 5 229",
      "line 470 229 solid/1/000000",
      "line 465 226 solid/1/000000",
      "move 470 229",
      "text 470 219 m Arial/90",
      "line 465 232 solid/1/000000",
      "move 5 229",
      "line 5 22 solid/1/000000",
      "line 2 27 solid/1/000000",
      "move 5 22",
      "text 0 7 KN Arial/90",
      "line 8 27 solid/1/000000",
      "pen dot/1/0000ff",
      "pen solid/1/ff0000",
      "move 60 195",
      "line 479 30 solid/1/ff0000",
      "line 270 200 solid/1/ff0000",
      "line 60 194 solid/1/ff0000",
      "pen dot/1/0000ff",
      "pen solid/2/008000",
  };
  EXPECT_EQ(Transcript(host.dc), expected);
  EXPECT_EQ(card.bx, 0.5f);
  // The surface is left as it came: the host's pen and font, no pointer to
  // the export's own (destroyed) objects.
  EXPECT_EQ(host.dc.CurrentPen(), &host.pen);
  EXPECT_EQ(host.dc.CurrentFont(), &host.font);
}

// The texts of one scale: the load labels (x = P.left - 45) or the
// position labels (y = P.bottom + 4), in drawing order.
std::vector<std::string> LoadLabels(const RecordingDC& dc, int label_x) {
  std::vector<std::string> out;
  for (const std::string& line : Lines(dc, "text " + std::to_string(label_x) + " ")) {
    out.push_back(line.substr(line.rfind(' ') + 1));
  }
  return out;
}

struct LabelCase {
  const char* name;
  float max_w, min_w, max_f, min_f, stroke;
  CRect rect;
  int label_x;                      // where the scale's texts are written
  std::vector<std::string> labels;  // the scale's texts in order
};

TEST(CardChart, ScaleLabels) {
  const LabelCase cases[] = {
      // Position labels run to trunc(MaxW x stroke): 2.5 m shows 0.00 to 2.00.
      {"stroke 2.5 m",
       1,
       0,
       2000,
       1000,
       2.5f,
       CRect(0, 0, 500, 300),
       -1,
       {"0.00", "0.20", "0.40", "0.60", "0.80", "1.00", "1.20", "1.40", "1.60", "1.80", "2.00"}},
      // Loads are truncated to whole hundredths of a kN first.
      {"MaxF 523.9",
       1,
       0,
       523.9f,
       0,
       3,
       CRect(0, 0, 500, 300),
       15,
       {"5.23", "4.71", "4.18", "3.66", "3.14", "2.62", "2.09", "1.57", "1.05", "0.52", "0.00"}},
      // (1005 - 1 x 100.5) / 100 is 9.045 in single precision, above the
      // half: "9.05" (a double working gives 9.04).
      {"MaxF 1005 in single precision",
       1,
       0,
       1005,
       0,
       3,
       CRect(0, 0, 500, 300),
       15,
       {"10.05", "9.05", "8.04", "7.03", "6.03", "5.03", "4.02", "3.02", "2.01", "1.00", "0.00"}},
      // 0.7 x 10 is 7 in single precision (6.99999988 in double, truncated to 6).
      {"MaxW 0.7 by 10 m",
       0.7f,
       0,
       2000,
       1000,
       10,
       CRect(0, 0, 500, 300),
       -1,
       {"0.00", "0.70", "1.40", "2.10", "2.80", "3.50", "4.20", "4.90", "5.60", "6.30", "7.00"}},
  };
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(c.name);
    FigureS card = SmallCard();
    card.MaxW = c.max_w;
    card.MinW = c.min_w;
    card.MaxF = c.max_f;
    card.MinF = c.min_f;
    card.chongcheng = c.stroke;
    RecordingDC dc;
    GTVIEW_DLL(&dc, c.rect, &card);
    std::vector<std::string> labels;
    if (c.label_x >= 0) {
      labels = LoadLabels(dc, c.label_x);
    } else {
      for (const std::string& line : Lines(dc, "text ")) {
        if (line.find(" 204 ") != std::string::npos)
          labels.push_back(line.substr(line.rfind(' ') + 1));
      }
    }
    EXPECT_EQ(labels, c.labels);
  }
}

TEST(CardChart, NarrowPlotPutsTheLastGridPositionInsideTheFrame) {
  // A plot 95 units wide: wStep 9, so the tenth position is P.left + 90,
  // five units inside the frame, and the right-hand label is written there.
  FigureS card = SmallCard();
  RecordingDC dc;
  GTVIEW_DLL(&dc, CRect(0, 0, 175, 300), &card);  // P = (60, 30, 155, 200)
  const std::vector<std::string> verticals = Lines(dc, "line ");
  EXPECT_NE(std::find(verticals.begin(), verticals.end(), "line 141 200 dot/1/0000ff"),
            verticals.end());  // the ninth grid line at 60 + 81
  const std::vector<std::string> texts = Lines(dc, "text ");
  EXPECT_NE(std::find(texts.begin(), texts.end(), "text 140 204 2.00"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "text 131 204 1.80"), texts.end());
}

// The operations after the curve pen is selected, up to its release.
std::vector<std::string> CurveOps(const RecordingDC& dc) {
  const std::vector<std::string> all = Transcript(dc);
  std::vector<std::string> out;
  bool in_curve = false;
  for (const std::string& line : all) {
    if (line == "pen solid/1/ff0000") {
      in_curve = true;
    } else if (in_curve && line.rfind("pen ", 0) == 0) {
      break;
    } else if (in_curve) {
      out.push_back(line);
    }
  }
  return out;
}

TEST(CardChart, Curve) {
  struct Case {
    const char* name;
    int point_count;
    float max_f;
    std::vector<std::string> curve;
  } cases[] = {
      {"no points: no curve", 0, 2000, {}},
      {"one point: a move and a line back to it",
       1,
       2000,
       {"move 60 195", "line 60 194 solid/1/ff0000"}},
      {"flat load range: no curve", 3, 1000, {}},
      {"inverted load range: no curve", 3, 900, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FigureS card = SmallCard();
    card.PointCount = c.point_count;
    card.MaxF = c.max_f;
    RecordingDC dc;
    GTVIEW_DLL(&dc, CRect(0, 0, 500, 300), &card);
    EXPECT_EQ(CurveOps(dc), c.curve);
    // Frames, grid and axes are drawn all the same.
    EXPECT_EQ(Lines(dc, "text 0 7 KN").size(), 1u);
  }
}

TEST(CardChart, PointCountBeyondTheCardIsCappedAtItsCapacity) {
  FigureS card = SmallCard();
  card.PointCount = 5000;  // a card from outside; Points holds 1024
  RecordingDC dc;
  GTVIEW_DLL(&dc, CRect(0, 0, 500, 300), &card);
  EXPECT_EQ(CurveOps(dc).size(), 1u + kMaxCardPoints);  // move, 1023 lines, closing line
}

TEST(CardChart, DrawsOnlyTheFirstCardOfAList) {
  FigureS first = SmallCard();
  FigureS second = SmallCard();
  second.ID = "W2";
  second.bx = 7;
  first.next = &second;
  RecordingDC dc;
  GTVIEW_DLL(&dc, CRect(0, 0, 500, 300), &first);
  EXPECT_EQ(Lines(dc, "text 60 10 ").size(), 1u);
  EXPECT_EQ(Lines(dc, "text 60 10 ")[0], "text 60 10 井号：W1");
  EXPECT_EQ(second.bx, 7.0f);
  EXPECT_EQ(first.next, &second);
}

TEST(CardChart, EfficiencyIsZeroWithoutATheoreticalProduction) {
  FigureS card = SmallCard();
  card.llcl = 0;
  card.bx = 3;
  RecordingDC dc;
  GTVIEW_DLL(&dc, CRect(0, 0, 500, 300), &card);
  EXPECT_EQ(card.bx, 0.0f);
  EXPECT_EQ(Lines(dc, "text 360 240 ")[0], "text 360 240 泵效:0.00");
}

TEST(CardChart, EmptyTextsAreStillWritten) {
  FigureS card = SmallCard();
  card.ID.Empty();
  card.RQ.Empty();
  RecordingDC dc;
  GTVIEW_DLL(&dc, CRect(0, 0, 500, 300), &card);
  const std::vector<std::string> caption = Lines(dc, "text 60 10 ");
  ASSERT_EQ(caption.size(), 1u);
  EXPECT_EQ(caption[0], "text 60 10 井号：");
  EXPECT_EQ(Lines(dc, "text 250 10 ").size(), 1u);
}

TEST(CardChart, EmptyListOrNullSurface) {
  RecordingDC dc;
  GTVIEW_DLL(&dc, CRect(0, 0, 500, 300), nullptr);
  EXPECT_TRUE(dc.ops().empty());

  FigureS card = SmallCard();
  GTVIEW_DLL(nullptr, CRect(0, 0, 500, 300), &card);  // draws nothing, still writes bx
  EXPECT_EQ(card.bx, 0.5f);
}

}  // namespace
}  // namespace tervolin
