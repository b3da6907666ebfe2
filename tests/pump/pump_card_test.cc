// ComputePumpCard's contract: errors for unusable input, the input built
// from a decoded card and its well, the condition names, the figures read
// from the card, and calls from many threads at once.
#include "tervolin/pump_card.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>

#include "pump_fixtures.h"
#include "tervolin/exports.h"

namespace tervolin::testing {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Every row spoils one thing in a copy of a good three-section input and expects kInvalidArgument
// with a message containing the row's text. An input with two faults would tie the test to the
// order in which ComputePumpCard checks its fields, so a new row should break a single rule.
TEST(PumpCard, BadInputIsAnErrorNamingTheField) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    // Takes the input by reference and edits it in place. std::function lets lambdas that capture
    // nan or inf sit in the same table as those that capture nothing.
    std::function<void(PumpCardInput&)> spoil;
    const char* field;  // expected in the message
  } cases[] = {
      {"no points",
       [](PumpCardInput& in) { in.time_s.clear(), in.position_m.clear(), in.load_n.clear(); },
       "no points"},
      {"too few points",
       [](PumpCardInput& in) { in.time_s.resize(5), in.position_m.resize(5), in.load_n.resize(5); },
       "fewer than"},
      {"lengths differ", [](PumpCardInput& in) { in.load_n.pop_back(); }, "differ in length"},
      {"NaN load", [nan](PumpCardInput& in) { in.load_n[7] = nan; }, "load_n[7]"},
      {"infinite position", [inf](PumpCardInput& in) { in.position_m[3] = inf; }, "position_m[3]"},
      {"NaN time", [nan](PumpCardInput& in) { in.time_s[0] = nan; }, "time_s[0]"},
      {"time goes back", [](PumpCardInput& in) { in.time_s[10] = in.time_s[8]; }, "time_s[10]"},
      {"times span a period",
       [](PumpCardInput& in) { in.time_s.back() = 60 / in.strokes_per_minute; }, "spans a period"},
      {"no rods", [](PumpCardInput& in) { in.rods.clear(); }, "no rod section"},
      {"too many rods",
       [](PumpCardInput& in) {
         // One section over kMaxRodSections, each with a positive length and diameter, so no
         // per-section check can answer before the count does.
         in.rods.assign(kMaxRodSections + 1, {100, 0.022});
       },
       "more than"},
      {"zero rod length", [](PumpCardInput& in) { in.rods[1].length_m = 0; }, "rods[1].length_m"},
      {"negative rod diameter", [](PumpCardInput& in) { in.rods[2].diameter_m = -0.019; },
       "rods[2].diameter_m"},
      {"NaN rod length", [nan](PumpCardInput& in) { in.rods[0].length_m = nan; },
       "rods[0].length_m"},
      {"rods short of the pump", [](PumpCardInput& in) { in.pump_depth_m = 2000; },
       "does not reach the pump"},
      {"zero pump depth", [](PumpCardInput& in) { in.pump_depth_m = 0; }, "pump_depth_m"},
      {"zero plunger", [](PumpCardInput& in) { in.plunger_diameter_m = 0; }, "plunger_diameter_m"},
      {"zero fluid density", [](PumpCardInput& in) { in.fluid_density_kg_m3 = 0; },
       "fluid_density_kg_m3"},
      {"zero rate", [](PumpCardInput& in) { in.strokes_per_minute = 0; }, "strokes_per_minute"},
      {"negative wellhead pressure", [](PumpCardInput& in) { in.wellhead_pressure_pa = -1; },
       "wellhead_pressure_pa"},
      {"infinite intake pressure", [inf](PumpCardInput& in) { in.intake_pressure_pa = inf; },
       "intake_pressure_pa"},
      {"zero modulus", [](PumpCardInput& in) { in.modulus_pa = 0; }, "modulus_pa"},
      {"negative rod density", [](PumpCardInput& in) { in.rod_density_kg_m3 = -7850; },
       "rod_density_kg_m3"},
      {"negative damping", [](PumpCardInput& in) { in.damping = -0.1; }, "damping"},
      {"no harmonics", [](PumpCardInput& in) { in.harmonics = 0; }, "harmonics"},
      {"unknown method", [](PumpCardInput& in) { in.method = static_cast<PumpCardMethod>(7); },
       "method"},
      {"loads too large",
       [](PumpCardInput& in) {
         // The loads stay finite: 50 kN becomes 5e307, below the double limit of about 1.8e308.
         // The check for NaN and infinity therefore lets them through, and the size of the loads
         // has to be refused separately.
         for (double& f : in.load_n) f *= 1e303;
       },
       "too large"},
      {"three strokes taken as one",
       [](PumpCardInput& in) {
         // Every third point of the card, three times over, in one period.
         std::vector<double> x, f;
         // Each pass takes points 0, 3, 6 and so on, a coarse copy of the whole stroke. time_s is
         // left alone, so the three copies share the time of one period.
         for (int k = 0; k < 3; ++k) {
           for (size_t i = 0; i < in.position_m.size(); i += 3) {
             x.push_back(in.position_m[i]);
             f.push_back(in.load_n[i]);
           }
         }
         // Three passes give 3 * ceil(n / 3) values, which is n or up to two more: 400 points give
         // 3 * 134 = 402. The resize cuts the surplus so that the lengths still agree with time_s;
         // without it the row could fail on "differ in length" instead.
         x.resize(in.position_m.size(), x.back());
         f.resize(in.load_n.size(), f.back());
         in.position_m = x, in.load_n = f;
       },
       "the card holds 3 strokes"},
  };
  // Three sections are needed because rows above write to rods[1] and rods[2]; with a shorter
  // string they would write past the end of the vector.
  const PumpCardInput good = SimulatedInput(ThreeSectionWell(), PumpCondition::kFull);
  // The unspoiled input has to pass first, otherwise a refusal below would prove nothing about the
  // spoiled field.
  ASSERT_TRUE(ComputePumpCard(good).ok());
  for (const auto& c : cases) {
    PumpCardInput in = good;
    c.spoil(in);
    const Result<PumpCardResult> r = ComputePumpCard(in);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.status().code(), ErrorCode::kInvalidArgument) << c.name;
    // Matches a substring, so the wording of a message may change as long as the field, with its
    // index where the row gives one, stays in it.
    EXPECT_NE(r.status().message().find(c.field), std::string::npos)
        << c.name << ": " << r.status().message();
  }
}

// Whatever the numbers, a result is finite throughout, or an error.
TEST(PumpCard, ArbitraryInputGivesFiguresOrAnError) {
  // A fixed seed repeats the same trials on each run with a given standard library. The draws form
  // one sequence, so adding or removing one changes the inputs of all later trials.
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(0, 1);
  for (int trial = 0; trial < 300; ++trial) {
    PumpCardInput in;
    const int n = 8 + static_cast<int>(rng() % 300);
    // Rates run from 1 to 21 strokes a minute, periods from 60 s down to about 2.9 s. Point k lies
    // at period * k / n, so the last one stays short of a full period.
    const double period = 60 / (1 + 20 * u(rng));
    in.strokes_per_minute = 60 / period;
    // The remainders by 5, 7 and 2 share no factor, so kind, strong damping and method meet in
    // every combination within 70 trials, and 300 trials cover each at least four times.
    const int kind = trial % 5;  // random, all at one time, flat, constant load, huge loads
    for (int k = 0; k < n; ++k) {
      in.time_s.push_back(kind == 1 ? 0 : period * k / n);
      in.position_m.push_back(kind == 2 ? 1.0 : 3 * u(rng));
      // Ordinary loads run from -30 to 70 kN, so negative ones occur too. At 1e200 the loads are
      // finite but the square of one overflows, which puts intermediate results to the test as
      // well as the input.
      in.load_n.push_back(kind == 3 ? 5000 : (kind == 4 ? 1e200 : 1e5) * (u(rng) - 0.3));
    }
    double length = 0;
    for (int s = 1 + static_cast<int>(rng() % 5); s > 0; --s) {
      in.rods.push_back({10 + 2000 * u(rng), 0.01 + 0.03 * u(rng)});
      length += in.rods.back().length_m;
    }
    // Between half and the whole of the rod length, so the string is never shorter than the pump
    // depth and trials are not lost to that error.
    in.pump_depth_m = length * (0.5 + 0.5 * u(rng));
    in.plunger_diameter_m = 0.02 + 0.1 * u(rng);
    in.fluid_density_kg_m3 = 500 + 1000 * u(rng);
    in.damping = trial % 7 == 0 ? 50 * u(rng) : u(rng);
    // Up to 60 harmonics, often more than the points can resolve: a card of 8 points carries no
    // more than 4.
    in.harmonics = 1 + static_cast<int>(rng() % 60);
    in.method = trial % 2 ? PumpCardMethod::kGibbs : PumpCardMethod::kFiniteDifference;
    const Result<PumpCardResult> r = ComputePumpCard(in);
    // Refusing a random input is a valid outcome, but only as the caller's error; another code
    // fails the trial.
    if (!r.ok()) {
      EXPECT_EQ(r.status().code(), ErrorCode::kInvalidArgument) << "trial " << trial;
      continue;
    }
    const PumpCardFeatures& f = r->features;
    for (double v :
         {r->gross_stroke_m, r->net_stroke_m, r->fluid_load_n, r->displacement_m3_per_day,
          r->confidence, f.upstroke_load_n, f.downstroke_load_n, f.fluid_load_ratio, f.drop_onset,
          f.area_ratio, f.bottom_spike, f.top_spike, f.mean_load_ratio}) {
      ASSERT_TRUE(std::isfinite(v)) << "trial " << trial;
    }
    for (const PumpCardPoint& p : r->points) {
      ASSERT_TRUE(std::isfinite(p.position_m) && std::isfinite(p.load_n)) << "trial " << trial;
    }
    // These bounds also catch a NaN fillage, since a comparison with NaN is false. That is why
    // fillage is not in the list of finite values above.
    EXPECT_GE(r->fillage, 0) << "trial " << trial;
    EXPECT_LE(r->fillage, 1) << "trial " << trial;
  }
}

// A decoded card keeps its points' times in the decoder's harmonic rule.
TEST(PumpCard, InputFromADecodedCardAndItsWell) {
  // 12 points one tick apart, then 24 two ticks apart: T = 60 ticks.
  std::vector<unsigned short> words;
  // The step goes in from bit 12 up and the value below it. The value reaches 0x100 + 8 * 35 = 536
  // at most, so it never runs into the step bits.
  for (int i = 0; i < 36; ++i) {
    const unsigned step = i < 12 ? 0 : 1;
    words.push_back(static_cast<unsigned short>(0x4000 | (step << 12) | (0x100 + 8 * i)));
  }
  Figure* decoded = ZipdataCode(words.data(), static_cast<int>(words.size()));
  Figure card = *decoded;
  FreeFigure(decoded);
  // The card's own stroke and rate, which the first half of the test expects to be used: positions
  // are W times 3 and the period is 60 / 5 = 12 s.
  card.chongcheng = 3.0f;
  card.chongci = 5.0f;
  JingParam well;
  well.gjs = 2;
  // The two sections add up to 1000.5 m, just past the pump depth Lp of 1000, so the finished
  // input can also go through ComputePumpCard.
  well.Gcd1 = 600, well.Gcd2 = 400.5f, well.Gzj1 = 0.025f, well.Gzj2 = 0.022f;
  well.Lp = 1000, well.Dp = 0.056f, well.Yymd = 860, well.Smd = 1000, well.Vw = 1.5f;
  well.Pwh = 500000, well.Hd = 300, well.H = 1000;
  Result<PumpCardInput> in = PumpCardInputFromFigure(card, well);
  ASSERT_TRUE(in.ok()) << in.status().message();

  const double period = 60 / 5.0;
  ASSERT_EQ(in->time_s.size(), 36u);
  for (size_t k = 0; k < 36; ++k) {
    // A point's step is the gap before it: point 11 is at tick 11, point 12 at 13, the last at 59.
    // Point 12 is thus expected at 12 * 13 / 60 = 2.6 s. The remaining tick leads back to the
    // first point.
    const double ticks = k < 12 ? static_cast<double>(k) : 11 + 2.0 * (k - 11);
    // The decoder's pi (3.14159) and single precision leave about 1e-4 s.
    EXPECT_NEAR(in->time_s[k], period * ticks / 60, 2e-4) << "point " << k;
    EXPECT_DOUBLE_EQ(in->load_n[k], card.Points[k].F * 10.0);
    EXPECT_NEAR(in->position_m[k], card.Points[k].W * 3.0, 1e-6);
  }
  ASSERT_EQ(in->rods.size(), 2u);
  EXPECT_NEAR(in->rods[1].length_m, 400.5, 1e-9);
  EXPECT_NEAR(in->rods[0].diameter_m, 0.025, 1e-7);
  EXPECT_NEAR(in->fluid_density_kg_m3, (860 + 1000 * 1.5) / 2.5, 1e-9);  // 944
  EXPECT_DOUBLE_EQ(in->strokes_per_minute, 5.0);
  EXPECT_DOUBLE_EQ(in->wellhead_pressure_pa, 500000);
  // A column of 300 m of the 944 kg/m3 mixture, about 2.78 MPa.
  EXPECT_NEAR(in->intake_pressure_pa, 300 * 944 * 9.80665, 1e-3);
  EXPECT_TRUE(ComputePumpCard(*in).ok());

  // Equal steps instead, and the well's stroke and rate when the card has none.
  card.chongcheng = 0, card.chongci = 0;
  // The period is now 60 / 4 = 15 s, cut into 36 equal steps, so point 9 is expected at 3.75 s
  // whatever step its word carried.
  well.sl = 2.5f, well.n = 4;
  in = PumpCardInputFromFigure(card, well, CardTiming::kEqualSteps);
  ASSERT_TRUE(in.ok());
  EXPECT_DOUBLE_EQ(in->time_s[9], 15.0 * 9 / 36);
  EXPECT_NEAR(in->position_m[20], card.Points[20].W * 2.5, 1e-6);

  // The rows without stroke or rate clear only the well's values. They work because the card's own
  // were set to zero above, which leaves nothing to fall back on.
  const struct {
    const char* name;
    std::function<void(Figure&, JingParam&)> spoil;
  } bad[] = {
      {"no points", [](Figure& f, JingParam&) { f.PointCount = 0; }},
      {"gjs 0", [](Figure&, JingParam& w) { w.gjs = 0; }},
      {"gjs 4", [](Figure&, JingParam& w) { w.gjs = 4; }},
      {"no stroke", [](Figure&, JingParam& w) { w.sl = 0; }},
      {"no rate", [](Figure&, JingParam& w) { w.n = 0; }},
      {"no fluid", [](Figure&, JingParam& w) { w.Yymd = 0, w.Smd = 0; }},
  };
  for (const auto& c : bad) {
    Figure f = card;
    JingParam w = well;
    c.spoil(f, w);
    const Result<PumpCardInput> r = PumpCardInputFromFigure(f, w);
    EXPECT_EQ(r.status().code(), ErrorCode::kInvalidArgument) << c.name;
  }
  // A well of zeros (no JingCS row) gives no usable input.
  EXPECT_FALSE(PumpCardInputFromFigure(card, JingParam()).ok());
}

// A card written in reverse time order (counter-clockwise) is read in its
// physical order: the same pump card and condition as the card itself,
// flagged; a card in time order is not.
TEST(PumpCard, CounterClockwiseCardIsReadBackwards) {
  for (PumpCondition c : {PumpCondition::kFull, PumpCondition::kFluidPound,
                          PumpCondition::kGasInterference, PumpCondition::kHittingDown,
                          PumpCondition::kTravellingValveLeak}) {
    const std::string name(PumpConditionName(c));
    const PumpCardInput in = SimulatedInput(ThreeSectionWell(), c);
    const Result<PumpCardResult> forward = ComputePumpCard(in);
    ASSERT_TRUE(forward.ok()) << name;
    EXPECT_FALSE(forward->reversed) << name;
    PumpCardInput backward = in;
    // Position and load are reversed together, so each pair stays intact and the closed curve is
    // the same, only run the other way. The times stay ascending, as the input requires.
    std::reverse(backward.position_m.begin(), backward.position_m.end());
    std::reverse(backward.load_n.begin(), backward.load_n.end());
    const Result<PumpCardResult> back = ComputePumpCard(backward);
    ASSERT_TRUE(back.ok()) << name;
    EXPECT_TRUE(back->reversed) << name;
    EXPECT_EQ(back->condition, forward->condition) << name;
    // Same points, a step apart: the mirrored times start one point later.
    EXPECT_NEAR(back->fillage, forward->fillage, 0.02) << name;
    EXPECT_NEAR(back->gross_stroke_m, forward->gross_stroke_m, 0.01 * forward->gross_stroke_m)
        << name;
  }
}

TEST(PumpCard, ConditionNamesRoundTrip) {
  const char* names[] = {"full",
                         "fluid_pound",
                         "gas_interference",
                         "gas_lock",
                         "travelling_valve_leak",
                         "standing_valve_leak",
                         "hitting_down",
                         "hitting_up",
                         "rod_part",
                         "unknown"};
  // The names are indexed by enum value and kUnknown must be the last one. A condition added
  // before it needs its name at the same place in the list, or the loop reads past the end.
  for (int c = 0; c <= static_cast<int>(PumpCondition::kUnknown); ++c) {
    EXPECT_EQ(PumpConditionName(static_cast<PumpCondition>(c)), names[c]);
    const Result<PumpCondition> back = PumpConditionFromName(names[c]);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(static_cast<int>(*back), c);
  }
  // Near misses in case, separator and trailing space: the lookup is exact and does not fall back
  // to kUnknown.
  for (const char* text : {"", "Full", "fluid pound", "full "}) {
    EXPECT_EQ(PumpConditionFromName(text).status().code(), ErrorCode::kNotFound) << text;
  }
}

TEST(PumpCard, FiguresReadFromTheCard) {
  const PumpCardInput in = SimulatedInput(OneSectionWell(), PumpCondition::kFluidPound);
  const Result<PumpCardResult> r = ComputePumpCard(in);
  ASSERT_TRUE(r.ok());
  double lo = 1e300, hi = -1e300;
  for (const PumpCardPoint& p : r->points)
    lo = std::min(lo, p.position_m), hi = std::max(hi, p.position_m);
  // Positions are measured from the lowest point of the pump card, which makes the highest
  // position the gross stroke.
  EXPECT_DOUBLE_EQ(lo, 0);
  EXPECT_DOUBLE_EQ(r->gross_stroke_m, hi);
  EXPECT_NEAR(r->fillage, r->net_stroke_m / r->gross_stroke_m, 1e-12);
  const double d = in.plunger_diameter_m;
  // Plunger area times net stroke times strokes a day: the 6 is the fixture's rate a minute, 1440
  // the minutes in a day.
  EXPECT_NEAR(r->displacement_m3_per_day, kPi / 4 * d * d * r->net_stroke_m * 6 * 1440, 1e-9);
  // The full pump's fluid load: (rho g L + Pwh - Pi) x plunger area.
  const double expected = (950 * 9.80665 * 1000 + 0.5e6 - 1.0e6) * kPi / 4 * d * d;
  EXPECT_NEAR(r->features.expected_fluid_load_n, expected, 1e-6);
  constexpr double kLoadTolerance = 0.02;  // of the fluid load
  EXPECT_NEAR(r->fluid_load_n, expected, kLoadTolerance * expected);
  // The pump card runs from about 0 (travelling valve open) to the fluid load.
  EXPECT_NEAR(r->features.downstroke_load_n, 0, kLoadTolerance * expected);
}

// No shared state: many threads at once give what one thread gives.
TEST(PumpCard, ManyThreadsAtOnce) {
  PumpCardInput gibbs = SimulatedInput(ThreeSectionWell(), PumpCondition::kGasInterference);
  PumpCardInput fd = gibbs;
  fd.method = PumpCardMethod::kFiniteDifference;
  // Computed before a thread starts, so the reference results come from one thread alone and are
  // only read afterwards.
  const PumpCardResult alone[2] = {ComputePumpCard(gibbs).value(), ComputePumpCard(fd).value()};
  std::vector<std::thread> threads;
  // One int per thread. Separate elements can be written at the same time without a race, which
  // would not hold for the packed bits of std::vector<bool>.
  std::vector<int> same(8, 0);
  for (size_t i = 0; i < same.size(); ++i) {
    // The index is captured by value because the loop goes on changing it while the thread runs.
    // Even threads use Gibbs and odd ones finite differences, so both methods run side by side.
    threads.emplace_back([&, i] {
      const PumpCardInput& mine = i % 2 ? fd : gibbs;
      const PumpCardResult& want = alone[i % 2];
      for (int round = 0; round < 20; ++round) {
        const Result<PumpCardResult> r = ComputePumpCard(mine);
        bool equal = r.ok() && r->fillage == want.fillage && r->condition == want.condition;
        for (size_t k = 0; equal && k < want.points.size(); ++k) {
          // Exact equality on purpose: the same input must give the same bits, and a tolerance
          // could hide small interference between threads.
          equal = r->points[k].load_n == want.points[k].load_n &&
                  r->points[k].position_m == want.points[k].position_m;
        }
        same[i] += equal;
      }
    });
  }
  // The joins come before the counts are read and before the captured locals go away; destroying a
  // thread that is still joinable would end the program.
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < same.size(); ++i) EXPECT_EQ(same[i], 20) << "thread " << i;
}

}  // namespace
}  // namespace tervolin::testing
