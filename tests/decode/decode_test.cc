#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/module_state.h"
#include "tervolin/tervolin.h"
#include "testing/owned.h"

namespace {

using CardPtr = tervolin::testing::OwnedFigure;

CardPtr Decode(std::vector<unsigned short> words, int count) {
  return CardPtr(ZipdataCode(words.empty() ? nullptr : words.data(), count));
}
CardPtr Decode(std::vector<unsigned short> words) {
  const int count = static_cast<int>(words.size());
  return Decode(std::move(words), count);
}

// Half a unit in the last digit the worked example prints.
constexpr double kPrintedDigits = 5e-9;
constexpr double kPrintedTiny = 5e-15;  // for "4.0e-13"
// The closed form below is evaluated in double; the decoder narrows its
// angle and its result to float, which moves a position by a few 1e-7.
constexpr double kPositionTol = 1e-6;

// Position of a point t ticks into a cycle of T ticks, with pi as 3.14159.
double HarmonicPosition(double t, double cycle) {
  return (1.0 - std::cos(2.0 * 3.14159 * t / cycle)) / 2.0;
}

TEST(ZipdataCode, WorkedExample) {
  CardPtr card = Decode({0x4ABC, 0x1234, 0x2100});
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->PointCount, 3);
  EXPECT_EQ(card->Points[0].F, 43968.0f);
  EXPECT_EQ(card->Points[1].F, 11072.0f);
  EXPECT_EQ(card->Points[2].F, 6144.0f);
  EXPECT_NEAR(card->Points[0].W, 4.0e-13, kPrintedTiny);
  EXPECT_NEAR(card->Points[1].W, 0.74999982, kPrintedDigits);
  EXPECT_NEAR(card->Points[2].W, 0.25000125, kPrintedDigits);
  EXPECT_EQ(card->MaxF, 43968.0f);
  EXPECT_EQ(card->MinF, 6144.0f);
  EXPECT_EQ(card->MaxW, 1.0f);
  EXPECT_EQ(card->MinW, 0.0f);
  // A fresh card: not yet analysed, nothing beyond the points written.
  EXPECT_EQ(card->chongcheng, 0.0f);
  EXPECT_EQ(card->chongci, 0.0f);
  EXPECT_EQ(card->llcl, 0.0f);
  EXPECT_EQ(card->cl, 0.0f);
  EXPECT_EQ(card->bx, 0.0f);
  EXPECT_TRUE(card->ID.IsEmpty());
  EXPECT_TRUE(card->RQ.IsEmpty());
  for (int i = 3; i < kMaxCardPoints; ++i) {
    ASSERT_EQ(card->Points[i].W, 0.0f) << "point " << i;
    ASSERT_EQ(card->Points[i].F, 0.0f) << "point " << i;
  }
  EXPECT_EQ(tervolin::CurrentModuleState(), nullptr);
}

TEST(ZipdataCode, SecondExampleRanges) {
  CardPtr card = Decode({0x4010, 0x4ABC, 0x4555});
  EXPECT_EQ(card->Points[0].F, 256.0f);
  EXPECT_EQ(card->Points[1].F, 43968.0f);
  EXPECT_EQ(card->Points[2].F, 21840.0f);
  EXPECT_EQ(card->MaxF, 43968.0f);
  EXPECT_EQ(card->MinF, 256.0f);
}

struct EdgeCase {
  std::string name;
  std::vector<unsigned short> words;
  int count;
  bool null_words;
  int points;                 // expected PointCount
  std::vector<float> loads;   // expected loads of the points
  std::vector<double> times;  // expected times in ticks of the points
  double cycle;               // expected cycle length T in ticks
  float max_f;
  float min_f;
};

TEST(ZipdataCode, EdgeCases) {
  const std::vector<EdgeCase> cases = {
      {"count 0", {0x4ABC}, 0, false, 0, {}, {}, 1, 0.0f, 1000000.0f},
      {"null words, count 0", {}, 0, true, 0, {}, {}, 1, 0.0f, 1000000.0f},
      {"negative count", {0x4ABC, 0x1234}, -5, false, 0, {}, {}, 1, 0.0f, 1000000.0f},
      {"null words, negative count", {}, -1, true, 0, {}, {}, 1, 0.0f, 1000000.0f},
      {"null words, positive count", {}, 7, true, 0, {}, {}, 1, 0.0f, 1000000.0f},
      {"single word", {0x6123}, 1, false, 1, {4656.0f}, {0}, 3, 4656.0f, 4656.0f},
      {"single zero load", {0x4000}, 1, false, 1, {0.0f}, {0}, 1, 0.0f, 0.0f},
      {"bit 15 clear", {0x0010}, 1, false, 1, {2304.0f}, {0}, 1, 2304.0f, 2304.0f},
      {"bit 15 set", {0x8010}, 1, false, 1, {2304.0f}, {0}, 1, 2304.0f, 2304.0f},
      {"bit 14 set", {0x4010}, 1, false, 1, {256.0f}, {0}, 1, 256.0f, 256.0f},
      {"bits 15 and 14 set", {0xC010}, 1, false, 1, {256.0f}, {0}, 1, 256.0f, 256.0f},
      {"largest load code",
       {0x4FFF, 0x0F7F},
       2,
       false,
       2,
       {65520.0f, 65520.0f},
       {0, 1},
       2,
       65520.0f,
       65520.0f},
      {"first point smallest",
       {0x4001, 0x4100, 0x4200},
       3,
       false,
       3,
       {16.0f, 4096.0f, 8192.0f},
       {0, 1, 2},
       3,
       8192.0f,
       16.0f},
      {"step 3 on every point",
       {0x7100, 0x7200, 0x7300, 0x7400, 0x7500},
       5,
       false,
       5,
       {4096.0f, 8192.0f, 12288.0f, 16384.0f, 20480.0f},
       {0, 4, 8, 12, 16},
       20,
       20480.0f,
       4096.0f},
      {"mixed steps, first word's step closes the cycle",
       {0x6100, 0x4100, 0x5100, 0x7100},
       4,
       false,
       4,
       {4096.0f, 4096.0f, 4096.0f, 4096.0f},
       {0, 1, 3, 7},
       10,
       4096.0f,
       4096.0f},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned short> words = c.words;
    CardPtr card(ZipdataCode(c.null_words ? nullptr : words.data(), c.count));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->PointCount, c.points);
    EXPECT_EQ(card->MaxF, c.max_f);
    EXPECT_EQ(card->MinF, c.min_f);
    EXPECT_EQ(card->MaxW, 1.0f);
    EXPECT_EQ(card->MinW, 0.0f);
    ASSERT_EQ(c.loads.size(), static_cast<size_t>(c.points));
    for (int i = 0; i < c.points; ++i) {
      EXPECT_EQ(card->Points[i].F, c.loads[i]) << "point " << i;
      EXPECT_NEAR(card->Points[i].W, HarmonicPosition(c.times[i], c.cycle), kPositionTol)
          << "point " << i << " at t=" << c.times[i] << " of T=" << c.cycle;
    }
    for (int i = c.points > 0 ? c.points : 0; i < kMaxCardPoints; ++i) {
      ASSERT_EQ(card->Points[i].F, 0.0f) << "unused point " << i;
      ASSERT_EQ(card->Points[i].W, 0.0f) << "unused point " << i;
    }
  }
}

// Every one of the 65536 words decodes to a load that is a whole multiple
// of 16 in 0..65520, and bit 15 never changes it.
TEST(ZipdataCode, EveryWordGivesAValidLoadAndIgnoresBit15) {
  std::vector<float> loads(65536);
  std::vector<unsigned short> words(kMaxCardPoints);
  for (int chunk = 0; chunk < 64; ++chunk) {
    for (int i = 0; i < kMaxCardPoints; ++i) {
      words[i] = static_cast<unsigned short>(chunk * kMaxCardPoints + i);
    }
    CardPtr card(ZipdataCode(words.data(), kMaxCardPoints));
    for (int i = 0; i < kMaxCardPoints; ++i) loads[chunk * kMaxCardPoints + i] = card->Points[i].F;
  }
  for (int w = 0; w < 65536; ++w) {
    const float f = loads[w];
    ASSERT_GE(f, 0.0f) << "word " << w;
    ASSERT_LE(f, 65520.0f) << "word " << w;
    ASSERT_EQ(std::fmod(f, 16.0f), 0.0f) << "word " << w << " load " << f;
    ASSERT_EQ(f, loads[w ^ 0x8000]) << "word " << w;
    // The time step bits carry no load.
    ASSERT_EQ(f, loads[w & ~0x3000]) << "word " << w;
  }
}

TEST(ZipdataCode, PositionsFollowOneHarmonicCycle) {
  std::vector<unsigned short> words(200);
  std::vector<double> times(200);
  double t = 0;
  double cycle = 0;
  for (int i = 0; i < 200; ++i) {
    const int step = (i * 7) % 4;
    words[i] = static_cast<unsigned short>(0x4000 | (step << 12) | (i * 13 % 4096 & 0x0FFF));
    if (i > 0) t += step + 1;
    times[i] = t;
    cycle += step + 1;
  }
  CardPtr card = Decode(words);
  ASSERT_EQ(card->PointCount, 200);
  for (int i = 0; i < 200; ++i) {
    EXPECT_NEAR(card->Points[i].W, HarmonicPosition(times[i], cycle), kPositionTol)
        << "point " << i << " at t=" << times[i] << " of T=" << cycle;
  }
}

// A full card of 1024 words is read to its last word and no further (the
// sanitizer build catches a stray read); a longer count decodes only the
// first 1024 words and counts the cycle from 1024.
TEST(ZipdataCode, CountAbove1024DecodesTheFirst1024Words) {
  std::vector<unsigned short> words(kMaxCardPoints);
  for (int i = 0; i < kMaxCardPoints; ++i) {
    words[i] = static_cast<unsigned short>(0x4000 | (i % 4096));
  }
  CardPtr full(ZipdataCode(words.data(), kMaxCardPoints));
  for (const int count : {1025, 1500, 65536 + 3, 1 << 30}) {
    SCOPED_TRACE("count " + std::to_string(count));
    CardPtr card(ZipdataCode(words.data(), count));
    ASSERT_EQ(card->PointCount, kMaxCardPoints);
    EXPECT_EQ(card->MaxF, full->MaxF);
    EXPECT_EQ(card->MinF, full->MinF);
    for (int i = 0; i < kMaxCardPoints; ++i) {
      ASSERT_EQ(card->Points[i].F, full->Points[i].F) << "point " << i;
      ASSERT_EQ(card->Points[i].W, full->Points[i].W) << "point " << i;
      // Every step 0: T is 1024, so point 512 is the top of the stroke.
      ASSERT_NEAR(card->Points[i].W, HarmonicPosition(i, kMaxCardPoints), kPositionTol)
          << "point " << i;
    }
    EXPECT_NEAR(card->Points[512].W, 1.0, kPositionTol);
  }
}

}  // namespace
