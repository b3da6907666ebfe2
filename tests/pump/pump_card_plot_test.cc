// The pump card chart on the recording surface: both curves point for
// point in their colours, everything inside the rectangle, the figures and
// the condition as text, and the surface left as it was.
#include "tervolin/pump_card_plot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pump_fixtures.h"
#include "tervolin/gbk.h"
#include "tervolin/pump_card.h"
#include "tervolin/recording_dc.h"

namespace tervolin::testing {
namespace {

struct Drawn {
  int surface_lines = 0, pump_lines = 0;  // LineTo in each curve's pen
  bool inside = true;                     // every point and text within the rectangle
  std::vector<std::string> texts;
};

Drawn Draw(RecordingDC& dc, const CRect& rect, const PumpCardInput& in, const PumpCardResult& r) {
  DrawPumpCardPlot(&dc, rect, in, r);
  Drawn d;
  for (const DrawOp& op : dc.ops()) {
    if (op.kind == DrawOp::Kind::kMoveTo || op.kind == DrawOp::Kind::kLineTo) {
      d.inside = d.inside && op.point.x >= rect.left && op.point.x <= rect.right &&
                 op.point.y >= rect.top && op.point.y <= rect.bottom;
    }
    if (op.kind == DrawOp::Kind::kLineTo && op.pen && op.pen->Style() == PS_SOLID) {
      if (op.pen->Colour() == RGB(0, 0, 255)) ++d.surface_lines;
      if (op.pen->Colour() == RGB(220, 0, 0)) ++d.pump_lines;
    }
    if (op.kind == DrawOp::Kind::kTextOut) {
      d.texts.push_back(op.text.str());
      // The text's box, measured as the surface measures it, stays inside.
      RecordingDC measure;
      CFont font = op.font.value_or(CFont());
      if (op.font) measure.SelectObject(&font);
      const CSize size = measure.GetTextExtent(op.text);
      d.inside = d.inside && op.point.x >= rect.left && op.point.x + size.cx <= rect.right &&
                 op.point.y >= rect.top && op.point.y + size.cy <= rect.bottom;
      measure.SelectObject(static_cast<CFont*>(nullptr));
    }
  }
  return d;
}

bool HasText(const Drawn& d, const std::string& part) {
  for (const std::string& t : d.texts) {
    if (t.find(part) != std::string::npos) return true;
  }
  return false;
}

TEST(PumpCardPlot, BothCardsTheFiguresAndTheCondition) {
  const PumpCardInput in = SimulatedInput(OneSectionWell(), PumpCondition::kFluidPound);
  const PumpCardResult r = ComputePumpCard(in).value();
  RecordingDC dc;
  const CRect rect(10, 20, 650, 500);
  const Drawn d = Draw(dc, rect, in, r);
  // Each closed curve: one line per point (the last closes it), plus the
  // legend's sample line.
  EXPECT_EQ(d.surface_lines, static_cast<int>(in.time_s.size()) + 1);
  EXPECT_EQ(d.pump_lines, static_cast<int>(r.points.size()) + 1);
  EXPECT_TRUE(d.inside);
  EXPECT_TRUE(HasText(d, "pump: fluid pound (confidence")) << "the condition in words";
  char fillage[32];
  std::snprintf(fillage, sizeof fillage, "fillage %.1f %%", r.fillage * 100);
  EXPECT_TRUE(HasText(d, fillage));
  for (const char* t : {"kN", "m", "surface card", "pump card", "pump displacement", "m3/d"}) {
    EXPECT_TRUE(HasText(d, t)) << t;
  }
  // The surface is left with the pen and font it came with (none).
  EXPECT_EQ(dc.CurrentPen(), nullptr);
  EXPECT_EQ(dc.CurrentFont(), nullptr);
}

TEST(PumpCardPlot, AHeadingGoesBeforeTheConditionAndChangesNothingElse) {
  const PumpCardInput in = SimulatedInput(OneSectionWell(), PumpCondition::kFluidPound);
  const PumpCardResult r = ComputePumpCard(in).value();
  const CRect rect(0, 0, 640, 460);
  RecordingDC plain, headed;
  DrawPumpCardPlot(&plain, rect, in, r);
  DrawPumpCardPlot(&headed, rect, in, r, PumpCardPlotOptions{"北-7  2026-12-07 00:36:12"});
  ASSERT_EQ(plain.ops().size(), headed.ops().size());
  const auto title = [](const RecordingDC& dc) {
    for (const DrawOp& op : dc.ops())
      if (op.kind == DrawOp::Kind::kTextOut) return op.text.str();
    return std::string();
  };
  EXPECT_EQ(title(headed), Utf8ToGbk("北-7  2026-12-07 00:36:12") + "   " + title(plain));
  size_t differing = 0;
  for (size_t i = 0; i < plain.ops().size(); ++i) {
    differing += plain.ops()[i].text.str() != headed.ops()[i].text.str() ||
                 plain.ops()[i].point.x != headed.ops()[i].point.x;
  }
  EXPECT_EQ(differing, 1u);  // the title line alone
}

TEST(PumpCardPlot, NothingToPlotLeavesTheTextsOnly) {
  PumpCardInput in;
  PumpCardResult r;  // no points at all
  RecordingDC dc;
  const Drawn d = Draw(dc, CRect(0, 0, 400, 300), in, r);
  EXPECT_EQ(d.pump_lines, 1);  // the legend's sample
  EXPECT_TRUE(HasText(d, "unknown"));
  // A rectangle too small for a plot, and no surface at all.
  const PumpCardInput real = SimulatedInput(OneSectionWell(), PumpCondition::kFull);
  RecordingDC small;
  EXPECT_EQ(Draw(small, CRect(0, 0, 60, 60), real, ComputePumpCard(real).value()).pump_lines, 1);
  DrawPumpCardPlot(nullptr, CRect(0, 0, 400, 300), real, r);
}

}  // namespace
}  // namespace tervolin::testing
