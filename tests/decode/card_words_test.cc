// EncodeWords and EncodeCard against the decoder: what is encoded decodes
// back to the card within the word format's resolution.
#include "tervolin/card_words.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tervolin/exports.h"

namespace tervolin {
namespace {

struct Decoded {
  std::vector<CardPoint> points;
};

Decoded Decode(std::vector<uint16_t> words) {
  Figure* card = ZipdataCode(words.data(), static_cast<int>(words.size()));
  Decoded out{std::vector<CardPoint>(card->Points, card->Points + card->PointCount)};
  FreeFigure(card);
  return out;
}

// A card whose point i lies at time t[i] (in cycles) on the harmonic rule.
std::vector<CardPoint> CardAt(const std::vector<double>& times) {
  std::vector<CardPoint> card;
  for (size_t i = 0; i < times.size(); ++i) {
    const double w = (1 - std::cos(2 * M_PI * times[i])) / 2;
    const double load = 3500 + 3000 * std::sin(2 * M_PI * times[i]) + 700 * (i % 3);
    card.push_back({static_cast<float>(w), static_cast<float>(load)});
  }
  return card;
}

std::vector<double> EqualTimes(int n) {
  std::vector<double> t;
  for (int i = 0; i < n; ++i) t.push_back(static_cast<double>(i) / n);
  return t;
}

// Times with gaps alternating 1 and 3 ticks of a cycle of 2 ticks per point.
std::vector<double> UnevenTimes(int n) {
  std::vector<double> t;
  double at = 0;
  for (int i = 0; i < n; ++i) {
    t.push_back(at / (2.0 * n));
    at += i % 2 == 0 ? 1 : 3;
  }
  return t;
}

TEST(EncodeCard, DecodesBackWithinTheFormatsResolution) {
  const struct {
    const char* name;
    std::vector<double> times;
    double position_tolerance;
  } cases[] = {
      {"200 points at equal times", EqualTimes(200), 1e-5},
      {"144 points at equal times", EqualTimes(144), 1e-5},
      {"73 points, gaps of 1 and 3 ticks", UnevenTimes(73), 1e-5},
      {"one point", {0.0}, 1e-6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<CardPoint> card = CardAt(c.times);
    Result<std::vector<uint16_t>> words = EncodeCard(card.data(), static_cast<int>(card.size()));
    ASSERT_TRUE(words.ok()) << words.status().message();
    ASSERT_EQ(words->size(), card.size());
    const Decoded back = Decode(*words);
    for (size_t i = 0; i < card.size(); ++i) {
      EXPECT_NEAR(back.points[i].F, card[i].F, 8.0) << "load of point " << i;
      EXPECT_NEAR(back.points[i].W, card[i].W, c.position_tolerance) << "position of point " << i;
    }
  }
}

TEST(EncodeWords, MatchesTheDecodersWorkedExample) {
  // 0x4ABC, 0x1234, 0x2100 decode to loads 43968, 11072, 6144 with steps
  // 0, 1, 2; the encoder sends the same points with bit 14 set.
  Result<std::vector<uint16_t>> words = EncodeWords({{43968, 1}, {11072, 2}, {6144, 3}});
  ASSERT_TRUE(words.ok());
  EXPECT_EQ(*words, (std::vector<uint16_t>{0x4ABC, 0x52B4, 0x6180}));
  const Decoded back = Decode(*words);
  EXPECT_FLOAT_EQ(back.points[1].F, 11072);
  EXPECT_NEAR(back.points[1].W, 0.75, 1e-6);
  EXPECT_NEAR(back.points[2].W, 0.25, 1e-5);
}

TEST(EncodeWords, RefusesWhatTheFormatCannotCarry) {
  const struct {
    const char* name;
    std::vector<WordPoint> points;
  } cases[] = {
      {"no points", {}},
      {"negative load", {{-1, 1}}},
      {"load above 65520", {{65600, 1}}},
      {"load not finite", {{NAN, 1}}},
      {"gap of 0 ticks", {{100, 0}}},
      {"gap of 5 ticks", {{100, 5}}},
      {"too many points", std::vector<WordPoint>(kMaxCardPoints + 1, WordPoint{})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<std::vector<uint16_t>> words = EncodeWords(c.points);
    ASSERT_FALSE(words.ok());
    EXPECT_EQ(words.status().code(), ErrorCode::kInvalidArgument);
  }
}

TEST(EncodeCard, RefusesPointsThatNoTickSpacingReproduces) {
  // Most of the cycle passes between the first two points.
  const std::vector<CardPoint> card = CardAt({0.0, 0.6, 0.61, 0.62, 0.63});
  Result<std::vector<uint16_t>> words = EncodeCard(card.data(), static_cast<int>(card.size()));
  ASSERT_FALSE(words.ok());
  EXPECT_EQ(words.status().code(), ErrorCode::kInvalidArgument);
  EXPECT_FALSE(EncodeCard(nullptr, 3).ok());
}

}  // namespace
}  // namespace tervolin
