// The analysis steps one by one, on worked values, and the driver.
#include "analysis/gtly.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "analysis/gtly_steps.h"
#include "interface/legacy_reporter.h"
#include "testing/card_fixtures.h"
#include "testing/test_support.h"

namespace tervolin {
namespace {

using testing::ExampleWell;
using testing::MakeCard;
using testing::MessageCapture;

constexpr char kRefused[] = "功图参数有误，请重新获得";
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Relative closeness for values the text gives to a few digits.
::testing::AssertionResult Near(const char* what, double expected, double actual, double rel) {
  if (std::fabs(actual - expected) <= rel * std::fabs(expected)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << what << ": expected " << expected << " (rel " << rel << "), actual " << actual;
}

// 1440 x pi x Dp x Dp x EffStroke x n / 4 of the current state.
double Displacement(const GTLYState& s) {
  return 1440.0 * kPi * s.Well.Dp * s.Well.Dp * s.EffStroke * s.Well.n / 4;
}

// Refusals are boxed as the exports box them (the legacy reporter), so the
// tests see them through MessageCapture.
class AnalysisTest : public ::testing::Test {
 protected:
  void SetUp() override { s.TellUser = &LegacyReporter(); }
  // The record the steps work on; a GTLY owns its own.
  GTLYState s;
};

// ---- pressure traverse ----

TEST_F(AnalysisTest, FrictionFactorByRange) {
  struct Row {
    float re;
    double expected;
    double rel;
  } rows[] = {
      {1000, 0.064, 1e-6},     // laminar
      {2000, 0.032, 1e-6},     // the boundary itself is laminar
      {3000, 0.0472, 1e-3},    // transition
      {10000, 0.03184, 1e-3},  // turbulent
      {4000, 0.5 * std::pow(4000.0, -0.32) + 0.0056, 1e-6},
  };
  for (const Row& r : rows) {
    const std::string what = "Re " + std::to_string(r.re);
    EXPECT_TRUE(Near(what.c_str(), r.expected, FrictionFactor(r.re, 0.5f), r.rel));
  }
  EXPECT_EQ(FrictionFactor(kNaN, 0.25f), 0.25f) << "not a number keeps the previous factor";
}

TEST_F(AnalysisTest, TraverseOfAnOrdinaryWellEndsAfterHundredStepsAbovePump) {
  s.Well = ExampleWell();
  s.QFlow = 63.84f;
  TraverseTrace t;
  CalcPumpPressure(s, t);

  EXPECT_EQ(t.LastStep, 100);
  EXPECT_LT(t.Covered, s.Well.Lp);
  EXPECT_EQ(t.Passes[1], 2) << "step 1 starts from 85 m, far from its first length";
  EXPECT_NE(t.StepLen[1], 85.0f);
  EXPECT_EQ(s.StepP, 500.0f);
  EXPECT_GT(s.Grad, 1000.0f);
  EXPECT_LT(s.Grad, 20000.0f);
  EXPECT_EQ(t.StepEndP[99], 99 * 500.0f + 500000.0f);
  EXPECT_EQ(s.PMid[1], 250.0f + 500000.0f);
  // Extrapolated from the end of step 99 with step 99's gradient.
  const double expected_out =
      ((s.Well.Lp - static_cast<double>(t.Covered)) + t.StepLen[100]) * t.StepGrad[99] +
      t.StepEndP[99];
  EXPECT_TRUE(Near("POut", expected_out / 1e6, s.POut, 1e-6));
  const double expected_in = (300.0 - (1000.0 - 1000.0)) * s.RhoMix * 9.8 / 1e6;
  EXPECT_TRUE(Near("PIn", expected_in, s.PIn, 1e-6));
}

TEST_F(AnalysisTest, TraverseWithoutFreeGasUsesLiquidDensity) {
  s.Well = ExampleWell();
  s.Well.Rp = s.Well.Rs = 20.0f;
  s.QFlow = 63.84f;
  CalcPumpPressure(s);
  const double m = 0.8 * 20 + 860 + 1000 * 0.5;
  EXPECT_EQ(s.RhoMix, static_cast<float>(static_cast<float>(m) / (1.1f + 0.5f)));
}

TEST_F(AnalysisTest, IntakePressureFromHead) {
  struct Row {
    const char* name;
    float hd, h, lp;
    int sign;  // of PIn
  } rows[] = {
      {"Hd 0, H = Lp", 0, 1000, 1000, 0},
      {"Hd above H - Lp", 300, 1100, 1000, 1},
      {"Hd below H - Lp", 50, 1100, 1000, -1},
  };
  for (const Row& r : rows) {
    s = GTLYState{};
    s.Well = ExampleWell();
    s.Well.Hd = r.hd;
    s.Well.H = r.h;
    s.Well.Lp = r.lp;
    s.QFlow = 63.84f;
    CalcPumpPressure(s);
    const int sign = s.PIn > 0 ? 1 : (s.PIn < 0 ? -1 : 0);
    EXPECT_EQ(sign, r.sign) << r.name << ": PIn " << s.PIn;
  }
}

TEST_F(AnalysisTest, TraverseThatReachesThePumpInItsFirstStepStartsAtTheWellhead) {
  s.Well = ExampleWell();
  s.Well.Lp = 0.01f;
  s.QFlow = 63.84f;
  TraverseTrace t;
  CalcPumpPressure(s, t);
  ASSERT_EQ(t.LastStep, 1);
  // Wellhead pressure plus the gradient of step 1 down to the pump.
  const double expected = (0.01 * t.StepGrad[1] + 500000.0) / 1e6;
  EXPECT_TRUE(Near("POut", expected, s.POut, 1e-6));
}

TEST_F(AnalysisTest, TraverseStepThatNeverSettlesIsTakenAfterHundredPasses) {
  // A mixture whose free-gas volume falls with the step length so steeply
  // that each new length overshoots the last by more than it corrects.
  JingParam& w = s.Well;
  w.Dn = 0.062f;
  w.Lp = 1000;
  w.Pwh = 1e5f;
  w.Tyqmd = 1;
  w.Rp = 1;
  w.Rs = 221;
  w.Z = 1;
  w.Bo = 223.96f;
  w.U1 = 1e-3f;
  w.Ug = 1e-5f;
  s.QFlow = 1;
  TraverseTrace t;
  CalcPumpPressure(s, t);
  EXPECT_EQ(t.Passes[1], kMaxTraversePasses);
  EXPECT_GT(t.Passes[2], 0) << "the traverse went on after step 1";
}

TEST_F(AnalysisTest, TraverseOfAZeroWellTakesOneStep) {
  s.Well = JingParam{};
  TraverseTrace t;
  CalcPumpPressure(s, t);
  EXPECT_EQ(t.LastStep, 1);
  EXPECT_EQ(t.Passes[1], 1);
}

// ---- corners ----

TEST_F(AnalysisTest, CornerWindowsOf200Points) {
  const CornerWindow expected[] = {{16, 34}, {68, 86}, {120, 138}, {172, 189}};
  for (int c = 1; c <= 4; ++c) {
    const CornerWindow w = CornerWindowOf(c, 200);
    EXPECT_EQ(w.first, expected[c - 1].first) << "corner " << c;
    EXPECT_EQ(w.last, expected[c - 1].last) << "corner " << c;
  }
  // The smallest card keeps every window inside it.
  EXPECT_EQ(CornerWindowOf(4, kMinAnalysedPoints).last, kMinAnalysedPoints - 1);
}

TEST_F(AnalysisTest, CornerWeightOfTriangles) {
  struct Row {
    const char* name;
    float xk, yk, xp, yp, xq, yq;
    double expected;
  } rows[] = {
      // Sides 0.3125, 0.3125, 0.625 are exact in binary: area exactly 0.
      {"collinear", 0.1875f, 0.25f, 0, 0, 0.375f, 0.5f, 0},
      {"coincident", 0.5f, 0.25f, 0.5f, 0.25f, 0.5f, 0.25f, 0},
      {"one neighbour on the point", 0.5f, 0.25f, 0.5f, 0.25f, 0.7f, 0.1f, 0},
      // Right triangle 0.3-0.4-0.5: (abc / 2) x area = 0.03 x 0.06.
      {"right triangle", 0, 0, 0.3f, 0, 0, 0.4f, 0.03 * 0.06},
  };
  for (const Row& r : rows) {
    const float w = CornerWeight(r.xk, r.yk, r.xp, r.yp, r.xq, r.yq);
    EXPECT_TRUE(Near(r.name, r.expected, w, 1e-5)) << r.name;
    if (r.expected == 0) {
      EXPECT_EQ(w, 0.0f) << r.name;
    }
  }
  EXPECT_EQ(CornerWeight(kNaN, 0, 0, 0, 1, 1), 0.0f) << "not a number";
}

TEST_F(AnalysisTest, CornersOf200PointCardAndTheStraightening) {
  const Figure card = MakeCard(200);
  float v[kMaxCardPoints];
  const Corners c = FindCorners(s, card, v);
  const int corners[] = {c.c1, c.c2, c.c3, c.c4};
  for (int i = 0; i < 4; ++i) {
    const CornerWindow w = CornerWindowOf(i + 1, 200);
    EXPECT_GE(corners[i], w.first) << "corner " << i + 1;
    EXPECT_LE(corners[i], w.last) << "corner " << i + 1;
  }
  // Corners 2 and 3 are their windows' largest smoothed weights.
  for (int i : {1, 2}) {
    const CornerWindow w = CornerWindowOf(i + 1, 200);
    for (int j = w.first; j <= w.last; ++j) {
      EXPECT_LE(v[j], v[corners[i]]) << "corner " << i + 1 << " point " << j;
    }
  }
  // The +6 of the second threshold lets every point of its run through.
  EXPECT_EQ(c.c4, 187);
  for (int j = 172; j <= 187; ++j) EXPECT_EQ(s.CardY[j], s.CardY[c.c3]) << "point " << j;
  EXPECT_NE(s.CardY[188], s.CardY[c.c3]);
  // Corner 1 moved to the load of corner 2, or stayed at its weight's best.
  if (c.c1 != CornerWindowOf(1, 200).first) {
    EXPECT_EQ(s.CardY[c.c1], s.CardY[c.c2]);
  }
  // Positions are copied, loads scaled to 0 .. 0.5.
  EXPECT_EQ(s.CardX[50], card.Points[50].W);
  for (int k = 0; k < 200; ++k) {
    EXPECT_GE(s.CardY[k], 0.0f);
    EXPECT_LE(s.CardY[k], 0.5f);
  }
}

TEST_F(AnalysisTest, StraighteningNextToCornerOneUsesTheFirstPointsGap) {
  const int n = 200;
  const Figure card = MakeCard(n);
  std::vector<float> y(n);  // the loads as scaled before any straightening
  for (int k = 0; k < n; ++k) {
    const double f = card.Points[k].F, lo = card.MinF, hi = card.MaxF;
    y[k] = static_cast<float>(((f / 100 - lo / 100) / (hi / 100 - lo / 100)) * 0.5);
  }
  float v[kMaxCardPoints];
  const Corners c = FindCorners(s, card, v);
  const CornerWindow w = CornerWindowOf(1, n);
  const float target = y[c.c2];
  const float t1 = std::fabs(target - y[w.first]);
  // The last point nearer to corner 2's load than the first point is;
  // the first point itself never is.
  int expected = -1;
  for (int j = w.first; j <= w.last; ++j) {
    if (std::fabs(target - y[j]) < t1) expected = j;
  }
  ASSERT_GT(expected, w.first) << "the fixture has points to move";
  EXPECT_EQ(c.c1, expected);
  EXPECT_EQ(s.CardY[w.first], y[w.first]) << "first point kept its load";
  for (int j = w.first + 1; j <= w.last; ++j) {
    const bool moved = std::fabs(target - y[j]) < t1;
    EXPECT_EQ(s.CardY[j], moved ? target : y[j]) << "point " << j;
  }
}

TEST_F(AnalysisTest, FlatCardPutsCornersAtTheirDocumentedPoints) {
  Figure card = MakeCard(200);
  for (int k = 0; k < 200; ++k) card.Points[k].F = 4000;
  card.MaxF = card.MinF = 4000;
  const Corners c = FindCorners(s, card);
  EXPECT_EQ(c.c2, 200 / 3 + 2);
  EXPECT_EQ(c.c3, (7 * 200) / 12 + 4);
  EXPECT_EQ(c.c1, 200 / 6 + 1);
  EXPECT_EQ(c.c4, (11 * 200) / 12 + 4);
}

// ---- stretch and fill ----

// A state with corners 1..4 at given points of the (CardX, CardY) plane.
void PlaceCorners(GTLYState& s, const float (&x)[5], const float (&y)[5]) {
  for (int i = 1; i <= 4; ++i) {
    s.CardX[i] = x[i];
    s.CardY[i] = y[i];
  }
}
constexpr Corners kCorners{1, 2, 3, 4};

TEST_F(AnalysisTest, ChartDivisions) {
  struct Row {
    float max_load;
    float stroke;
    double ny;
    double nx;
  } rows[] = {
      {57, 3.0f, 60, 4},
      {160, 3.0f, 180, 4},
      {161, 2.99f, 220, 3},
      {5500, 0.5f, 220, 1},
  };
  for (const Row& r : rows) {
    s = GTLYState{};
    Figure card;
    card.MaxF = r.max_load;
    card.MinF = 0;
    card.chongcheng = r.stroke;
    CalcFill(s, card, kCorners);
    EXPECT_EQ(s.LoadScale, static_cast<float>(r.max_load / r.ny)) << "max load " << r.max_load;
    EXPECT_EQ(s.StrokeScale, static_cast<float>(r.stroke / r.nx)) << "stroke " << r.stroke;
  }
}

TEST_F(AnalysisTest, TubingOuterDiameterBands) {
  struct Row {
    float dn_mm;
    float od;
  } rows[] = {{40, 0.0483f}, {50, 0.0603f}, {62, 0.073f}, {76, 0.0889f}, {63, 0.0f}, {41, 0.0f}};
  for (const Row& r : rows) {
    s = GTLYState{};
    s.Well.Dn = r.dn_mm / 1000;
    Figure card;
    card.chongcheng = 3;
    CalcFill(s, card, kCorners);
    EXPECT_EQ(s.TubingOD, r.od) << "Dn " << r.dn_mm << " mm";
  }
}

TEST_F(AnalysisTest, StretchOfOneRodSection) {
  s.Well.gjs = 1;
  s.Well.Gzj1 = 0.022f;
  s.Well.Gcd1 = 1000;
  s.Well.Dn = 0.062f;
  s.Well.H = 1000;
  // FluidLoad = 0.5 x LoadScale = 0.5 x 8.8e6 / 220 = 20000.
  Figure card;
  card.MaxF = 8.8e6f;
  card.MinF = 0;
  card.chongcheng = 3;
  PlaceCorners(s, {0, 0, 1, 1, 0}, {0, 0.5f, 0.5f, 0, 0});
  CalcFill(s, card, kCorners);
  EXPECT_EQ(s.FluidLoad, 20000.0f);
  EXPECT_TRUE(Near("RodArea1", 0.00038013, s.RodArea1, 1e-4));
  EXPECT_TRUE(Near("TubingArea", 0.0011663, s.TubingArea, 1e-4));
  EXPECT_TRUE(Near("Stretch", 0.3322, s.Stretch, 1e-3));
  EXPECT_EQ(s.EffStroke, static_cast<float>(3.0 - s.Stretch));
  EXPECT_EQ(s.StrokeRatio, static_cast<float>(s.EffStroke / 3.0));
}

TEST_F(AnalysisTest, StretchBySectionCount) {
  struct Row {
    int gjs;
    bool computed;
  } rows[] = {{1, true}, {2, true}, {3, true}, {0, false}, {4, false}};
  for (const Row& r : rows) {
    s = GTLYState{};
    s.Stretch = 0.123f;  // what an earlier analysis left
    s.Well.gjs = r.gjs;
    s.Well.Gzj1 = s.Well.Gzj2 = s.Well.Gzj3 = 0.022f;
    s.Well.Gcd1 = s.Well.Gcd2 = s.Well.Gcd3 = 1000;
    s.Well.Dn = 0.062f;
    s.Well.H = 1000;
    Figure card;
    card.MaxF = 8.8e6f;
    card.chongcheng = 3;
    PlaceCorners(s, {0, 0, 1, 1, 0}, {0, 0.5f, 0.5f, 0, 0});
    CalcFill(s, card, kCorners);
    if (!r.computed) {
      EXPECT_EQ(s.Stretch, 0.123f) << "gjs " << r.gjs;
      EXPECT_EQ(s.RodArea1, 0.0f) << "gjs " << r.gjs;
      continue;
    }
    // Equal sections: each adds the same rod stretch.
    const double rod = 1000 / static_cast<double>(s.RodArea1);
    const double expected =
        (r.gjs * rod + 1000 / static_cast<double>(s.TubingArea)) * 20000 / 2.1e11;
    EXPECT_TRUE(Near(("gjs " + std::to_string(r.gjs)).c_str(), expected, s.Stretch, 1e-6));
    EXPECT_EQ(s.RodArea3 != 0, r.gjs == 3) << "gjs " << r.gjs;
  }
}

TEST_F(AnalysisTest, RatioAndFillCaps) {
  struct Row {
    const char* name;
    float x3;         // corner 3 position; corner 4 at 0, travel 1
    float pin, pout;  // MPa
    float ratio34;
    float fill;
  } rows[] = {
      {"exactly 1 stays", 1.0f, 0, 5, 1.0f, 1.0f},
      {"above 1 capped", 1.0001f, 0, 5, 0.99f, 0.99f},
      {"intake pressure 0: fill = ratio", 0.75f, 0, 5, 0.75f, 0.75f},
      {"intake above outlet: fill capped", 0.5f, 10, 5, 0.5f, 0.99f},
  };
  for (const Row& r : rows) {
    s = GTLYState{};
    s.PIn = r.pin;
    s.POut = r.pout;
    Figure card;
    card.chongcheng = 3;
    PlaceCorners(s, {0, 0, 1, r.x3, 0}, {0, 0.5f, 0.5f, 0, 0});
    CalcFill(s, card, kCorners);
    EXPECT_EQ(s.Ratio34, r.ratio34) << r.name;
    EXPECT_EQ(s.Fill, r.fill) << r.name;
  }
}

TEST_F(AnalysisTest, FillWithGasCorrection) {
  s.PIn = 1;
  s.POut = 4;
  Figure card;
  card.chongcheng = 3;
  PlaceCorners(s, {0, 0.1f, 1, 0.9f, 0.1f}, {0, 0.5f, 0.5f, 0, 0});
  CalcFill(s, card, kCorners);
  EXPECT_EQ(s.PressRatio, 0.25f);
  const double pk = std::pow(0.25, static_cast<double>(static_cast<float>(1 / 1.125)));
  EXPECT_TRUE(Near("Fill", (s.Ratio34 - pk) / (1 - pk), s.Fill, 1e-6));
  // Corner 1 to 2 spans the whole travel of 0.9; corner 4 to 3 spans 0.8.
  EXPECT_TRUE(Near("Ratio12", 1.0, s.Ratio12, 1e-6));
  EXPECT_TRUE(Near("Ratio34", 0.8 / 0.9, s.Ratio34, 1e-6));
}

TEST_F(AnalysisTest, NegativeIntakePressureLeavesFill) {
  s.Fill = 0.42f;
  s.PIn = -0.1f;
  s.POut = 4;
  Figure card;
  card.chongcheng = 3;
  PlaceCorners(s, {0, 0, 1, 0.8f, 0}, {0, 0.5f, 0.5f, 0, 0});
  CalcFill(s, card, kCorners);
  EXPECT_EQ(s.Fill, 0.42f);
  EXPECT_EQ(s.Ratio34, 0.8f) << "the ratios are still measured";
}

// ---- valve timing and production ----

void TimingState(GTLYState& s, float e, float r12, float r34, float press, float fill) {
  s.Well.Dp = 0.056f;
  s.Well.n = 6;
  s.EffStroke = 3;
  s.StrokeRatio = e;
  s.Ratio12 = r12;
  s.Ratio34 = r34;
  s.PressRatio = press;
  s.Fill = fill;
}

TEST_F(AnalysisTest, CrankTimes) {
  EXPECT_TRUE(Near("t(0)", 15.0 / 6, CrankTime(0, 6), 1e-6));
  EXPECT_TRUE(Near("t(-1)", 30.0 / 6, CrankTime(-1, 6), 1e-6));
  // At the top the single-precision pi leaves theta about -7.5e-8.
  const float top = CrankTime(1, 6);
  EXPECT_LT(top, 0.0f);
  EXPECT_TRUE(Near("t(1)", 30 * -7.5e-8 / (3.1415925 * 6), top, 0.05));
}

TEST_F(AnalysisTest, TimingEstimatesOfWorkedCases) {
  struct Row {
    const char* name;
    float e, r12, r34, press;
    double loss1, loss2;  // expected, from QEst = D x (Fill - loss)
  } rows[] = {
      {"all positions 0", 1, 0.5f, 0.5f, 0, 2, -2},
      {"Ratio12 1: no first loss", 1, 1, 0.5f, 0, 0, 0},
      {"equal pressures: no loss", 1, 0.5f, 0.5f, 1, 0, 0},
  };
  for (const Row& r : rows) {
    s = GTLYState{};
    TimingState(s, r.e, r.r12, r.r34, r.press, 0.8f);
    ASSERT_TRUE(CalcTimingLoss(s)) << r.name;
    CalcFillProduction(s);
    const double d = Displacement(s);
    EXPECT_TRUE(Near(r.name, d * (0.8 - r.loss1), s.QEst1, 1e-5)) << "QEst1";
    EXPECT_TRUE(Near(r.name, d * (0.8 - r.loss2), s.QEst2, 1e-5)) << "QEst2";
    EXPECT_TRUE(Near(r.name, (static_cast<double>(s.QEst1) + s.QEst2) / 2, s.QAvg, 1e-6));
    EXPECT_TRUE(Near(r.name, d * 0.8, s.QFill, 1e-6)) << "QFill";
  }
}

TEST_F(AnalysisTest, PositionOutsideTheStrokeIsRefusedOnce) {
  MessageCapture boxes;
  TimingState(s, 1, 1.2f, 0.5f, 0, 0.8f);
  s.QEst1 = 1;
  s.QEst2 = 2;
  s.QAvg = 3;
  EXPECT_FALSE(CalcTimingLoss(s));
  EXPECT_FALSE(CalcTimingLoss(s));
  EXPECT_EQ(s.QEst1, 1.0f);
  EXPECT_EQ(s.QEst2, 2.0f);
  EXPECT_EQ(s.QAvg, 3.0f);
  ASSERT_EQ(boxes.texts().size(), 1u) << "once per analysis";
  EXPECT_EQ(boxes.texts()[0], kRefused);
}

// ---- reconciliation and driver ----

TEST_F(AnalysisTest, ReconciliationOfWorkedCases) {
  struct Row {
    const char* name;
    float qfill, qavg;
    int passes;
    double actual;
  } rows[] = {
      {"close: no pass", 10, 10.5f, 0, 10.5},
      {"far: one pass, then close", 10, 30, 1, 30},
      {"QFill 0: at least one pass", 0, 5, 1, 5},
  };
  for (const Row& r : rows) {
    s = GTLYState{};
    // Losses that cancel in the mean keep QAvg at D x Fill.
    TimingState(s, 1, 0.5f, 0.5f, 0, 0.5f);
    s.QFill = r.qfill;
    s.QAvg = r.qavg;
    EXPECT_EQ(Reconcile(s), r.passes) << r.name;
    EXPECT_TRUE(Near(r.name, r.actual, s.QActual, 1e-5));
    if (r.passes > 0) {
      EXPECT_EQ(s.QFill, r.qavg) << r.name;
    }
  }
}

TEST_F(AnalysisTest, TheoreticalDisplacement) {
  GTLY gtly(&LegacyReporter());
  const GTLYResult q = gtly.GTLYCalc(ExampleWell(6, 3), MakeCard(200));
  EXPECT_TRUE(Near("QTheory", 63.84, q.QTheory, 1e-4));
  EXPECT_EQ(q.QTheory, static_cast<float>(1440.0 * 3 * 6 * 3.1415925f * 0.056f * 0.056f / 4));
}

TEST_F(AnalysisTest, WholeCardsGiveProductionWithinDisplacement) {
  MessageCapture boxes;
  GTLY gtly(&LegacyReporter());
  struct Row {
    const char* name;
    int points;
    float fill;
  } rows[] = {{"full pump 144", 144, 1},
              {"full pump 200", 200, 1},
              {"fluid pound 200", 200, 0.6f},
              {"73 points", 73, 1},
              {"1024 points", 1024, 1}};
  float full = 0;
  for (const Row& r : rows) {
    const GTLYResult q = gtly.GTLYCalc(ExampleWell(), MakeCard(r.points, r.fill));
    EXPECT_GT(q.QActual, 0.0f) << r.name;
    EXPECT_LE(q.QActual, q.QTheory) << r.name;
    if (r.points == 200 && r.fill == 1) full = q.QActual;
    if (r.fill < 1) {
      EXPECT_LT(q.QActual, full) << r.name << ": pounding fills less";
    }
  }
  EXPECT_TRUE(boxes.texts().empty());
}

// A well of the kind the reference cases use: the example well with its
// tubing, plunger, pump depth, liquid viscosity and gas-oil ratio changed,
// the rod string split 50/30/20 % of the pump depth over 25, 22, 19 mm.
JingParam ReferenceWell(float n, float sl, int gjs, double dn_mm, double dp_mm, float lp,
                        double u1_millionths, float rp) {
  JingParam w = ExampleWell(n, sl);
  w.gjs = gjs;
  w.Dn = static_cast<float>(dn_mm / 1000);
  w.Dp = static_cast<float>(dp_mm / 1000);
  w.Lp = w.H = lp;
  w.U1 = static_cast<float>(u1_millionths / 1e6);
  w.Rp = rp;
  w.Gcd1 = static_cast<float>(lp * 0.5);
  w.Gcd2 = static_cast<float>(lp * 0.3);
  w.Gcd3 = static_cast<float>(lp * 0.2);
  w.Gzj1 = 0.025f;
  w.Gzj2 = 0.022f;
  w.Gzj3 = 0.019f;
  return w;
}

// Whole analyses against figures worked out apart from this code
// (gtly_reference.py: every value rounded to single precision where the
// algorithm stores it). The cases are chosen so that storing any one of
// the flow area, the free-gas volume, the gas fraction, the covered length,
// the corner distances, the corrected travel, theta, the exponent 1/1.125
// or the elastic modulus in double instead, or a wrong loop bound or
// operand, changes at least one figure. Exact bits: users compare with
// figures they already hold.
TEST_F(AnalysisTest, WholeCardsMatchTheReferenceWorkingBitForBit) {
  struct Row {
    const char* name;
    JingParam well;
    int points;
    float fill, stretch, min_load, max_load;
    // QTheory, QActual, POut, PIn, Ratio12, Ratio34, Fill (after the
    // reconciliation), Stretch.
    float expected[8];
  };
  const Row rows[] = {
      {"full pump, 200 points",
       ExampleWell(),
       200,
       1,
       0.12f,
       2500,
       5500,
       {0x1.febac0p+5f, 0x1.797f42p+5f, 0x1.25a04ap+2f, 0x1.37fe80p+0f, 0x1.74b6ccp-1f,
        0x1.fae148p-1f, 0x1.f89a76p-1f, 0x1.97ddc4p-14f}},
      {"three sections, 76 mm tubing, fluid pound, viscous",
       ReferenceWell(7.7f, 2.5f, 3, 76, 44, 1450, 20000, 30),
       256,
       0.6f,
       0.06f,
       2500,
       5500,
       {0x1.513162p+5f, 0x1.4fea74p+4f, 0x1.9b2cdcp+2f, 0x1.37fe78p+0f, 0x1.78d572p-1f,
        0x1.ae7b44p-1f, 0x1.9661b4p-1f, 0x1.3a97ecp-18f}},
      {"one section, 50 mm tubing, no free gas",
       ReferenceWell(6.2f, 3.0f, 1, 50, 56, 1450, 8000, 20),
       200,
       0.6f,
       0.12f,
       2500,
       5500,
       {0x1.07e07cp+6f, 0x1.dc8948p+4f, 0x1.9e19e6p+3f, 0x1.43a29cp+1f, 0x1.74ae4ep-1f,
        0x1.9ae41ep-1f, 0x1.7bf602p-1f, 0x1.20606cp-19f}},
      {"two sections, 62 mm tubing, much gas",
       ReferenceWell(5.5f, 4.8f, 2, 62, 56, 1450, 50, 60),
       256,
       0.6f,
       0.12f,
       1500,
       4800,
       {0x1.7688f4p+6f, 0x1.bf2770p+5f, 0x1.80c656p+1f, 0x1.eed0dap-2f, 0x1.6dbbbap-1f,
        0x1.d1d5a0p-1f, 0x1.c6832ap-1f, 0x1.0d72dcp-18f}},
  };
  static const char* const kFields[8] = {"QTheory", "QActual", "POut", "PIn",
                                         "Ratio12", "Ratio34", "Fill", "Stretch"};
  MessageCapture boxes;
  GTLY gtly(&LegacyReporter());
  const GTLYState& s = gtly.state();
  for (const Row& r : rows) {
    const Figure card = MakeCard(r.points, r.fill, r.stretch, r.min_load, r.max_load, r.well.sl);
    const GTLYResult q = gtly.GTLYCalc(r.well, card);
    const float actual[8] = {q.QTheory, q.QActual, s.POut, s.PIn,
                             s.Ratio12, s.Ratio34, s.Fill, s.Stretch};
    for (int i = 0; i < 8; ++i) {
      char text[160];
      std::snprintf(text, sizeof text, "%s: %s expected %a (%.9g), actual %a (%.9g)", r.name,
                    kFields[i], r.expected[i], r.expected[i], actual[i], actual[i]);
      EXPECT_EQ(std::memcmp(&actual[i], &r.expected[i], sizeof(float)), 0) << text;
    }
  }
  EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(AnalysisTest, CardsOutsideThePointRangeAreRefused) {
  GTLY gtly(&LegacyReporter());
  for (int points : {0, 72, 1025, -1}) {
    MessageCapture boxes;
    Figure card = MakeCard(200);
    card.PointCount = points;
    const GTLYResult q = gtly.GTLYCalc(ExampleWell(), card);
    EXPECT_TRUE(Near("QTheory", 63.84, q.QTheory, 1e-4)) << points << " points";
    EXPECT_EQ(q.QActual, 0.0f) << points << " points";
    ASSERT_EQ(boxes.texts().size(), 1u) << points << " points";
    EXPECT_EQ(boxes.texts()[0], kRefused);
  }
}

TEST_F(AnalysisTest, RefusedTimingGivesNoProductionEvenAfterAGoodCard) {
  GTLY gtly(&LegacyReporter());
  MessageCapture boxes;
  const GTLYResult good = gtly.GTLYCalc(ExampleWell(), MakeCard(200));
  ASSERT_GT(good.QActual, 0.0f);
  ASSERT_TRUE(boxes.texts().empty());
  // A card whose last stretch runs near the top, as a slipped position
  // sensor draws it: corner 4 sits under corner 2, so the travel between
  // them is almost nothing and corner 1 lies far outside it.
  Figure bad = MakeCard(200);
  for (int k = (10 * 200) / 12; k < 200; ++k) bad.Points[k].W = bad.Points[(5 * 200) / 12].W;
  const GTLYResult q = gtly.GTLYCalc(ExampleWell(), bad);
  EXPECT_EQ(q.QActual, 0.0f);
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(boxes.texts()[0], kRefused);
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(AnalysisTest, SameCardTwiceGivesSameFiguresWhateverCameBetween) {
  GTLY gtly(&LegacyReporter());
  const JingParam well = ExampleWell();
  const Figure card = MakeCard(200, 0.8f);
  const GTLYResult first = gtly.GTLYCalc(well, card);

  // Another well: unknown tubing size, four rod sections, negative intake
  // pressure; none of its values may reach the next analysis.
  JingParam other = ExampleWell(9, 2.5f);
  other.Dn = 0.1f;
  other.gjs = 4;
  other.Hd = 0;
  gtly.GTLYCalc(ExampleWell(), MakeCard(144, 1));
  gtly.GTLYCalc(other, MakeCard(144, 0.7f));
  const GTLYResult again = gtly.GTLYCalc(well, card);
  EXPECT_TRUE(SameBits(first.QTheory, again.QTheory));
  EXPECT_TRUE(SameBits(first.QActual, again.QActual))
      << "first " << first.QActual << ", again " << again.QActual;
}

TEST_F(AnalysisTest, EveryAnalysisStartsFromAZeroState) {
  GTLY gtly(&LegacyReporter());
  const GTLYState& s = gtly.state();
  gtly.GTLYCalc(ExampleWell(), MakeCard(200));
  ASSERT_EQ(s.TubingOD, 0.073f);
  JingParam odd = ExampleWell();
  odd.Dn = 0.1f;  // in no band
  gtly.GTLYCalc(odd, MakeCard(100));
  EXPECT_EQ(s.TubingOD, 0.0f) << "no tubing size carried from the last well";
  EXPECT_EQ(s.CardY[150], 0.0f) << "no points of the longer card before";
}

TEST_F(AnalysisTest, ResultIgnoresTheCardsOwnProductions) {
  GTLY gtly(&LegacyReporter());
  Figure card = MakeCard(200);
  const GTLYResult fresh = gtly.GTLYCalc(ExampleWell(), card);
  card.llcl = 20;
  card.cl = 10;
  const GTLYResult marked = gtly.GTLYCalc(ExampleWell(), card);
  EXPECT_TRUE(SameBits(fresh.QActual, marked.QActual));
  EXPECT_TRUE(SameBits(fresh.QTheory, marked.QTheory));
}

TEST_F(AnalysisTest, NonsenseParametersGiveNoProductionRatherThanNaN) {
  struct Row {
    const char* name;
    JingParam well;
    float q_theory;
  } rows[] = {
      {"well missing from the table (zeros)", JingParam{}, 0.0f},
      {"zero tubing diameter",
       [] {
         JingParam w = ExampleWell();
         w.Dn = 0;
         return w;
       }(),
       static_cast<float>(1440.0 * 3 * 6 * 3.1415925f * 0.056f * 0.056f / 4)},
  };
  GTLY gtly(&LegacyReporter());
  for (const Row& r : rows) {
    MessageCapture boxes;
    const GTLYResult q = gtly.GTLYCalc(r.well, MakeCard(200));
    EXPECT_EQ(q.QTheory, r.q_theory) << r.name;
    EXPECT_EQ(q.QActual, 0.0f) << r.name;
    EXPECT_TRUE(boxes.texts().empty()) << r.name << ": the card itself is fine";
  }
}

}  // namespace
}  // namespace tervolin
