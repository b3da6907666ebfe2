// The shoelace area every card's enclosed area is measured by, against
// polygons whose areas are known by hand.
#include "pump/shoelace.h"

#include <gtest/gtest.h>

#include <vector>

namespace tervolin::pump {
namespace {

struct Polygon {
  const char* name;
  std::vector<double> x, y;
  double twice_area;  // signed: positive counter-clockwise
};

TEST(ShoelaceTest, TwiceTheSignedAreaOfKnownPolygons) {
  const Polygon polygons[] = {
      {"unit square, counter-clockwise", {0, 1, 1, 0}, {0, 0, 1, 1}, 2},
      {"unit square, clockwise", {0, 0, 1, 1}, {0, 1, 1, 0}, -2},
      {"square moved far off the origin",
       {1e3, 1e3 + 2, 1e3 + 2, 1e3},
       {5e4, 5e4, 5e4 + 3, 5e4 + 3},
       12},
      {"right triangle, legs 4 and 3", {0, 4, 0}, {0, 0, 3}, 12},
      {"L of three unit squares", {0, 2, 2, 1, 1, 0}, {0, 0, 1, 1, 2, 2}, 6},
      {"a line there and back", {0, 1}, {0, 1}, 0},
      {"no points", {}, {}, 0},
  };
  for (const Polygon& p : polygons) {
    const double twice = TwiceSignedArea(
        p.x.size(), [&](size_t k) { return p.x[k]; }, [&](size_t k) { return p.y[k]; });
    EXPECT_NEAR(twice, p.twice_area, 1e-6) << p.name;
  }
}

}  // namespace
}  // namespace tervolin::pump
