// The pumping unit's kinematics against published unit data and against
// its own statics: the torque factor is the polished rod's travel per
// radian of crank (virtual work), checked by differences at many angles.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tervolin/loading.h"

namespace tervolin {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kInch = 0.0254;

// A class III unit of made-up but buildable proportions (crank and
// equalizer ahead of the saddle), for the geometry's own identities.
PumpingUnit ClassThree(UnitKind kind, CrankRotation rotation) {
  PumpingUnit u;
  u.kind = kind;
  u.rotation = rotation;
  u.a_m = 210 * kInch;
  u.c_m = 120.5 * kInch;
  u.i_m = 80 * kInch;
  u.k_m = 200 * kInch;
  u.p_m = 176 * kInch;
  u.r_m = 47 * kInch;
  return u;
}

// Each catalogue entry's stroke at its longest crank hole is the stroke
// its designation names (the last field, inches), as published with its
// dimensions (Guo, Lyons and Ghalambor 2007, Table 12.1). The designation
// names the stroke rounded to a standard length, and the entries' own
// holes give 2 to 4 % more: 4 % is the tolerance.
TEST(UnitKinematics, CatalogueUnitsStrokeIsTheDesignations) {
  constexpr double kStrokeTolerance = 0.04;
  const std::vector<std::string> designations = CatalogueDesignations();
  ASSERT_FALSE(designations.empty());
  for (const std::string& d : designations) {
    const Result<PumpingUnit> unit = CatalogueUnit(d);
    ASSERT_TRUE(unit.ok()) << d;
    double lo = 1e9, hi = -1e9;
    for (int j = 0; j < 3600; ++j) {
      const Result<UnitPosition> p = UnitPositionAt(*unit, 2 * kPi * j / 3600);
      ASSERT_TRUE(p.ok()) << d;
      lo = std::min(lo, p->position_m);
      hi = std::max(hi, p->position_m);
    }
    EXPECT_NEAR(lo, 0, 1e-6) << d;
    EXPECT_NEAR(hi / unit->stroke_m, 1, kStrokeTolerance) << d << ": stroke " << hi / kInch << " in";
  }
}

TEST(UnitKinematics, TorqueFactorIsTheDerivativeOfPosition) {
  struct Case {
    std::string name;
    PumpingUnit unit;
  };
  std::vector<Case> cases;
  cases.push_back({"C-80D-133-48", CatalogueUnit("C-80D-133-48").value()});
  PumpingUnit ccw = CatalogueUnit("C-57D-109-48").value();
  ccw.rotation = CrankRotation::kCounterClockwise;
  cases.push_back({"conventional counter-clockwise", ccw});
  cases.push_back({"phased crank", ClassThree(UnitKind::kPhasedCrank, CrankRotation::kClockwise)});
  cases.push_back(
      {"air balanced ccw", ClassThree(UnitKind::kAirBalanced, CrankRotation::kCounterClockwise)});
  constexpr double kStep = 1e-5;  // rad, central differences
  for (const Case& c : cases) {
    double tf_peak = 0;
    for (int j = 0; j < 360; ++j) {
      tf_peak = std::max(tf_peak, std::fabs(UnitPositionAt(c.unit, j * kPi / 180)->torque_factor_m));
    }
    for (int j = 0; j < 360; ++j) {
      const double a = (j + 0.5) * kPi / 180;
      const double up = UnitPositionAt(c.unit, a + kStep)->position_m;
      const double down = UnitPositionAt(c.unit, a - kStep)->position_m;
      const double tf = UnitPositionAt(c.unit, a)->torque_factor_m;
      EXPECT_NEAR(tf, (up - down) / (2 * kStep), 1e-6 * tf_peak) << c.name << " at " << j << " deg";
    }
  }
}

TEST(UnitKinematics, DesignationsAndBadGeometry) {
  const Result<PumpingUnit> u = ParseUnitDesignation("C-320D-256-100");
  ASSERT_TRUE(u.ok());
  EXPECT_EQ(u->kind, UnitKind::kConventional);
  EXPECT_NEAR(u->gearbox_rating_nm, 320000 * 0.1129848, 1);  // lbf in -> N m
  EXPECT_NEAR(u->structure_rating_n, 25600 * 4.448222, 1);   // lbf -> N
  EXPECT_NEAR(u->stroke_m, 100 * kInch, 1e-9);
  EXPECT_EQ(ParseUnitDesignation("m-912d-365-168")->kind, UnitKind::kPhasedCrank);
  EXPECT_EQ(ParseUnitDesignation("A-640D-305-144")->kind, UnitKind::kAirBalanced);
  for (const char* bad : {"", "C-320D-256", "X-320D-256-100", "C-D-256-100", "C-320D-256-0",
                          "C-320D-256-100-4", "C-320D-2x6-100"}) {
    EXPECT_EQ(ParseUnitDesignation(bad).status().code(), ErrorCode::kInvalidArgument) << bad;
  }
  EXPECT_EQ(CatalogueUnit("C-999D-1-1").status().code(), ErrorCode::kNotFound);

  PumpingUnit short_pitman = CatalogueUnit("C-80D-133-48").value();
  short_pitman.p_m = 0.2;
  EXPECT_EQ(UnitPositionAt(short_pitman, 0).status().code(), ErrorCode::kInvalidArgument);
  PumpingUnit no_crank = short_pitman;
  no_crank.r_m = std::nan("");
  EXPECT_EQ(UnitPositionAt(no_crank, 0).status().code(), ErrorCode::kInvalidArgument);
  // Dimensions whose squares overflow: refused, never a NaN position.
  PumpingUnit huge = CatalogueUnit("C-80D-133-48").value();
  for (double* d : {&huge.a_m, &huge.c_m, &huge.i_m, &huge.k_m, &huge.p_m, &huge.r_m}) *d *= 1e300;
  EXPECT_EQ(UnitPositionAt(huge, 0).status().code(), ErrorCode::kInvalidArgument);
  EXPECT_EQ(UnitPositionAt(CatalogueUnit("C-80D-133-48").value(), std::nan("")).status().code(),
            ErrorCode::kInvalidArgument);
}

}  // namespace
}  // namespace tervolin
