// Real field cards, turned into terminal words the way a controller does
// (loads sampled at equal time steps, one tick apart), decode back to their
// loads within the load code's resolution.
#include "testing/realcards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tervolin/tervolin.h"
#include "testing/owned.h"

namespace {

// One load code step is 16 hundredths of a kN; rounding loses at most half.
constexpr double kQuantisation = 8.0;
constexpr double kPositionTol = 1e-6;

TEST(ZipdataCodeRealCards, FieldLoadsSurviveDecoding) {
  const std::optional<std::filesystem::path> dir = tervolin::testing::RealCardsDir();
  if (!dir) GTEST_SKIP() << "no field cards";
  int cards = 0;
  for (const tervolin::testing::RealCard& c : tervolin::testing::LoadRealCards()) {
    if (c.folder != "contest2012") continue;
    SCOPED_TRACE(c.folder + "/" + c.name);
    const std::vector<double>& loads = c.F;  // hundredths of a kN
    ASSERT_GT(loads.size(), 100u);
    const int n = static_cast<int>(loads.size());
    std::vector<unsigned short> words(loads.size());
    for (int i = 0; i < n; ++i) {
      const long code = std::clamp(std::lround(loads[i] / 16.0), 0L, 4095L);
      // Odd points go with the top-bit flag clear, so their low byte's top
      // bit is sent inverted.
      words[i] = i % 2 == 0 ? static_cast<unsigned short>(0x4000 | code)
                            : static_cast<unsigned short>((code & 0xF00) | ((code & 0xFF) ^ 0x80));
    }
    const tervolin::testing::OwnedFigure card(ZipdataCode(words.data(), n));
    ASSERT_EQ(card->PointCount, n);
    double max_f = 0;
    double min_f = 1e9;
    for (int i = 0; i < n; ++i) {
      const double want = loads[i];
      EXPECT_NEAR(card->Points[i].F, want, kQuantisation) << "point " << i;
      EXPECT_NEAR(card->Points[i].W, (1.0 - std::cos(2.0 * 3.14159 * i / n)) / 2.0, kPositionTol)
          << "point " << i;
      max_f = std::max<double>(max_f, card->Points[i].F);
      min_f = std::min<double>(min_f, card->Points[i].F);
    }
    EXPECT_EQ(card->MaxF, max_f);
    EXPECT_EQ(card->MinF, min_f);
    ++cards;
  }
  if (cards == 0) GTEST_SKIP() << "no contest cards in " << dir->string();
}

}  // namespace
