// CheckWellField, CheckWellPlausible and CheckStroke: what they refuse, with
// the likely unit, and that real wells pass.
#include "tervolin/well_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "testing/card_fixtures.h"
#include "testing/realcards.h"

namespace tervolin {
namespace {

using testing::ExampleWell;

// A double, as CheckWellField and CheckStroke are given doubles; the record's own fields need the
// float infinity.
constexpr double kInf = std::numeric_limits<double>::infinity();

// The same number can be right in one unit and wrong in the other: a Dp of 56 passes as table
// millimetres, while 38.1 as record metres is refused with a hint at mm.
TEST(WellCheckTest, FieldsOutOfTheirRangeAreNamedWithTheLikelyUnit) {
  struct Row {
    const char* field;
    double value;
    WellUnits units;
    const char* expected;  // in the message; empty: passes
  };
  // Zero is judged field by field. Lp and Pwh are refused at 0, whereas Smd and Tyqmd pass, since
  // a lone field cannot show whether a zero there matters. The 655.35 rows are the largest value a
  // packet's 16-bit hundredths can carry.
  const Row rows[] = {
      {"Dp", 0.056, WellUnits::kRecord, ""},
      {"Dp", 56, WellUnits::kTable, ""},
      {"Dp", 0.0381, WellUnits::kTable, "Dp (plunger diameter) = 0.0381 mm is not plausible"},
      {"Dp", 0.0381, WellUnits::kTable, "is it in m?"},
      {"Dp", 38.1, WellUnits::kRecord, "is it in mm?"},
      {"Dp", 2.25, WellUnits::kRecord, "is it in in?"},
      {"Gzj1", 22, WellUnits::kRecord, "is it in mm?"},
      {"Lp", 0, WellUnits::kRecord, "Lp (pump depth) is 0: the analysis needs it (30 to 5000 m)"},
      {"Lp", 0.5, WellUnits::kRecord, "not plausible"},
      {"Lp", 1831000, WellUnits::kRecord, "is it in mm?"},
      {"Lp", 1e300, WellUnits::kRecord, "beyond the range of a 32-bit float"},
      {"Pwh", 500000, WellUnits::kTable, "is it in Pa?"},
      {"Pwh", 0.5, WellUnits::kRecord, "is it in MPa?"},
      {"Pwh", 0, WellUnits::kTable, "is 0"},
      {"Yymd", 0.86, WellUnits::kRecord, "is it in g/cm3?"},
      {"Smd", 0, WellUnits::kRecord, ""},  // no water: checked with Vw
      {"Tyqmd", 0, WellUnits::kRecord, ""},
      {"Vw", 4000, WellUnits::kRecord, "water per unit of oil volume"},
      {"U1", 35, WellUnits::kTable, ""},
      {"n", 655.35, WellUnits::kRecord, "n (stroke rate) = 655.35 per minute is not plausible"},
      {"sl", 655.35, WellUnits::kRecord, "not plausible"},
      {"sl", 120, WellUnits::kRecord, "is it in in?"},
      {"Dp", kInf, WellUnits::kRecord, "Dp (plunger diameter) is not a finite number"},
      {"Dp", std::nan(""), WellUnits::kRecord, "not a finite number"},
      {"Dp", -0.05, WellUnits::kRecord, "is negative"},
      {"gjs", 1.5, WellUnits::kRecord, "not a whole number"},
      {"gjs", 4, WellUnits::kRecord, "not plausible"},
      {"depth", 1, WellUnits::kRecord, "'depth' is not a well parameter"},
  };
  for (const Row& r : rows) {
    const Status s = CheckWellField(r.field, r.value, r.units);
    const std::string what = std::string(r.field) + " = " + std::to_string(r.value);
    if (*r.expected == 0) {
      EXPECT_TRUE(s.ok()) << what << ": " << s.message();
      continue;
    }
    // Fatal, because the code and message checks below mean something only for a failed Status; a
    // row that wrongly passes ends the test here.
    ASSERT_FALSE(s.ok()) << what;
    EXPECT_EQ(s.code(), ErrorCode::kInvalidArgument) << what;
    EXPECT_NE(s.message().find(r.expected), std::string::npos) << what << ": " << s.message();
  }
}

// Covers rules that join several fields, which CheckWellField cannot see, as well as single bad
// fields reached through the whole record.
TEST(WellCheckTest, WholeWellsAreCheckedForWhatOnlyTheWholeTells) {
  struct Row {
    const char* name;
    std::function<void(JingParam&)> change;
    const char* expected;  // empty: passes
  };
  // Smd at 0 is refused here although the field check lets it pass, because the example well's
  // water needs a density. Stroke and rate at 0 are no fault of the well, since the card can
  // supply them.
  const Row rows[] = {
      {"the example well", [](JingParam&) {}, ""},
      {"no stroke yet (the card brings it)", [](JingParam& w) { w.n = w.sl = 0; }, ""},
      {"all zero (no JingCS row)", [](JingParam& w) { w = JingParam{}; }, "gjs"},
      {"pump at 5 m", [](JingParam& w) { w.Lp = 5; }, "Lp (pump depth) = 5 m"},
      {"second section without length",
       [](JingParam& w) {
         // Raising gjs to 2 makes the second section count, so its missing length is now an error.
         w.gjs = 2;
         w.Gzj2 = 0.019f;
       },
       "rod section 2 has no length"},
      {"an unused section is not read",
       [](JingParam& w) {
         // Here gjs keeps the example's value, so the same diameter lies in a section that is not
         // counted and must not cause a refusal.
         w.Gcd2 = 0;
         w.Gzj2 = 0.019f;
       },
       ""},
      {"water without its density", [](JingParam& w) { w.Smd = 0; }, "Smd is 0"},
      {"rods that stop halfway", [](JingParam& w) { w.Gcd1 = 500; }, "the rod string is 500 m"},
      {"a plunger in mm", [](JingParam& w) { w.Dp = 56; }, "is it in mm?"},
      {"infinite plunger", [](JingParam& w) { w.Dp = std::numeric_limits<float>::infinity(); },
       "not a finite number"},
  };
  for (const Row& r : rows) {
    // Every row changes a fresh example well, so the changes do not add up from row to row.
    JingParam w = ExampleWell();
    r.change(w);
    const Status s = CheckWellPlausible(w);
    if (*r.expected == 0) {
      EXPECT_TRUE(s.ok()) << r.name << ": " << s.message();
    } else {
      EXPECT_NE(s.message().find(r.expected), std::string::npos) << r.name << ": " << s.message();
    }
  }
}

// Guards against limits drawn too tightly: wells from the field must pass all the plausibility
// rules.
TEST(WellCheckTest, FieldWellsPass) {
  int checked = 0;
  for (const testing::RealCard& c : testing::LoadRealCards()) {
    // The test on c.well comes first, as a card may have no well of its own and *c.well is read
    // below.
    if (!c.well || c.folder != "contest2012") continue;  // the others borrow the example well
    const Status s = CheckWellPlausible(*c.well);
    EXPECT_TRUE(s.ok()) << c.folder << "/" << c.name << ": " << s.message();
    ++checked;
  }
  // With no card checked the loop proves nothing, so the test is reported as skipped and not as
  // passed.
  if (checked == 0) GTEST_SKIP() << "no real-card folder with well parameters";
}

// Stroke comes first and rate second, the reverse of ExampleWell. Zero is refused here, unlike in
// CheckWellPlausible, because by this point both figures must be known.
TEST(WellCheckTest, StrokeAndRateSayWhichIsMissingOrImpossible) {
  struct Row {
    double stroke, rate;
    const char* expected;
  };
  // A zero is reported as missing and a figure that is too large as not plausible. With both at
  // 655.35 the message has to name the stroke.
  const Row rows[] = {
      {3, 6, ""},
      {0, 6, "no stroke length (0 m)"},
      {3, 0, "no stroke rate (0 per minute)"},
      {655.35, 655.35, "sl (stroke length) = 655.35 m is not plausible"},
      {3, 655.35, "n (stroke rate) = 655.35 per minute"},
      {-3, 6, "negative"},
      {kInf, 6, "not a finite number"},
  };
  for (const Row& r : rows) {
    const Status s = CheckStroke(r.stroke, r.rate);
    if (*r.expected == 0) {
      EXPECT_TRUE(s.ok()) << r.stroke << ", " << r.rate << ": " << s.message();
    } else {
      EXPECT_NE(s.message().find(r.expected), std::string::npos)
          << r.stroke << ", " << r.rate << ": " << s.message();
    }
  }
}

}  // namespace
}  // namespace tervolin
