// Real field cards, turned into terminal words the way a controller does
// (loads sampled at equal time steps, one tick apart), decode back to their
// loads within the load code's resolution.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tervolin/tervolin.h"

namespace {

namespace fs = std::filesystem;

// One load code step is 16 hundredths of a kN; rounding loses at most half.
constexpr double kQuantisation = 8.0;
constexpr double kPositionTol = 1e-6;

std::vector<double> Numbers(const std::string& line) {
  std::vector<double> values;
  std::istringstream in(line);
  double v;
  while (in >> v) values.push_back(v);
  return values;
}

// Loads in kN from a card file: positions on line 1, loads on the next
// non-empty line.
std::vector<double> ContestLoads(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<double> values = Numbers(line);
    if (!values.empty()) return values;
  }
  return {};
}

TEST(ZipdataCodeRealCards, FieldLoadsSurviveDecoding) {
  const fs::path dir = fs::path(TERVOLIN_REALCARDS_DIR) / "contest2012";
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no field cards at " << dir;
  int cards = 0;
  for (const char* name : {"1.txt", "2.txt"}) {
    const fs::path file = dir / name;
    if (!fs::exists(file)) continue;
    SCOPED_TRACE(file.string());
    const std::vector<double> loads_kn = ContestLoads(file);
    ASSERT_GT(loads_kn.size(), 100u);
    const int n = static_cast<int>(loads_kn.size());
    std::vector<unsigned short> words(loads_kn.size());
    for (int i = 0; i < n; ++i) {
      const long code = std::clamp(std::lround(loads_kn[i] * 100.0 / 16.0), 0L, 4095L);
      // Odd points go with the top-bit flag clear, so their low byte's top
      // bit is sent inverted.
      words[i] = i % 2 == 0 ? static_cast<unsigned short>(0x4000 | code)
                            : static_cast<unsigned short>((code & 0xF00) | ((code & 0xFF) ^ 0x80));
    }
    Figure* card = ZipdataCode(words.data(), n);
    ASSERT_EQ(card->PointCount, n);
    double max_f = 0;
    double min_f = 1e9;
    for (int i = 0; i < n; ++i) {
      const double want = loads_kn[i] * 100.0;
      EXPECT_NEAR(card->Points[i].F, want, kQuantisation) << "point " << i;
      EXPECT_NEAR(card->Points[i].W, (1.0 - std::cos(2.0 * 3.14159 * i / n)) / 2.0, kPositionTol)
          << "point " << i;
      max_f = std::max<double>(max_f, card->Points[i].F);
      min_f = std::min<double>(min_f, card->Points[i].F);
    }
    EXPECT_EQ(card->MaxF, max_f);
    EXPECT_EQ(card->MinF, min_f);
    FreeFigure(card);
    ++cards;
  }
  if (cards == 0) GTEST_SKIP() << "no field cards in " << dir;
}

}  // namespace
