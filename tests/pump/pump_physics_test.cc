// The pump card against known answers of the damped wave equation: the
// exact standing-wave solution of an undamped uniform rod, the energy
// balance with and without damping, sections split in two, and the two
// methods against each other.
#include <gtest/gtest.h>

#include <complex>
#include <cstdio>

#include "pump_fixtures.h"
#include "tervolin/pump_card.h"

namespace tervolin::testing {
namespace {

using Complex = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;

constexpr double kE = kSteelModulusPa, kRho = kSteelDensityKgM3;
const double kWaveSpeed = std::sqrt(kE / kRho);

// A uniform 22 mm rod of `length` to a pump at that depth; no damping.
PumpCardInput UniformRod(double length) {
  PumpCardInput in;
  in.rods = {{length, 0.022}};
  in.pump_depth_m = length;
  in.plunger_diameter_m = 0.056;
  in.fluid_density_kg_m3 = 1000;
  in.strokes_per_minute = 6;
  in.damping = 0;
  return in;
}

// The exact undamped motion U(x, t) = sum Re[(alpha cos kx + beta sin kx)
// e^{i n w t}], k = n w / a, of a few harmonics n, sampled at equal steps
// at the surface (x = 0) and at the pump (x = L). The load is the tension
// -E A dU/dx plus a constant.
struct StandingWave {
  int n;
  Complex alpha, beta;
};

struct ExactCard {
  PumpCardInput input;
  std::vector<double> pump_position, pump_load;
};

ExactCard ExactUndampedCard(double length, const std::vector<StandingWave>& waves, int points) {
  ExactCard c{UniformRod(length), {}, {}};
  const double area = kPi / 4 * 0.022 * 0.022, ea = kE * area;
  const double weight = (kRho - 1000) * 9.80665 * area * length;  // buoyant, as the method takes it
  const double mean_load = 15000;  // at the pump, on top of the weight at the surface
  const double period = 10, w = 2 * kPi / period;
  for (int k = 0; k < points; ++k) {
    const double t = period * k / points;
    double u0 = 1.5, f0 = weight + mean_load, ul = 0, fl = mean_load;
    for (const StandingWave& s : waves) {
      const double kx = s.n * w / kWaveSpeed;
      const Complex e = std::exp(Complex(0, s.n * w * t));
      u0 += (s.alpha * e).real();
      f0 += (-ea * kx * s.beta * e).real();
      const Complex ul_c = s.alpha * std::cos(kx * length) + s.beta * std::sin(kx * length);
      const Complex dul = kx * (-s.alpha * std::sin(kx * length) + s.beta * std::cos(kx * length));
      ul += (ul_c * e).real();
      fl += (-ea * dul * e).real();
    }
    c.input.time_s.push_back(t);
    c.input.position_m.push_back(u0);
    c.input.load_n.push_back(f0);
    c.pump_position.push_back(ul);
    c.pump_load.push_back(fl);
  }
  const double lowest = *std::min_element(c.pump_position.begin(), c.pump_position.end());
  for (double& u : c.pump_position) u -= lowest;
  return c;
}

TEST(PumpCardPhysics, UndampedUniformRodMatchesTheExactSolution) {
  const std::vector<StandingWave> waves = {{1, {1.2, 0.3}, {0.2, -0.5}},
                                           {3, {0.1, 0.05}, {-0.08, 0.1}}};
  const ExactCard exact = ExactUndampedCard(1200, waves, 200);
  const auto [lo, hi] = std::minmax_element(exact.pump_load.begin(), exact.pump_load.end());
  const double load_range = *hi - *lo;
  // Gibbs is exact for a card of few harmonics; the differences march has
  // its second-order error.
  const struct {
    PumpCardMethod method;
    double load_tolerance;      // share of the load range
    double position_tolerance;  // m
  } cases[] = {
      {PumpCardMethod::kGibbs, 1e-9, 1e-9},
      {PumpCardMethod::kFiniteDifference, 2e-3, 2e-3},
  };
  for (const auto& c : cases) {
    PumpCardInput in = exact.input;
    in.method = c.method;
    Result<PumpCardResult> r = ComputePumpCard(in);
    ASSERT_TRUE(r.ok()) << r.status().message();
    double worst_load = 0, worst_position = 0;
    for (size_t k = 0; k < exact.pump_load.size(); ++k) {
      worst_load = std::max(worst_load, std::fabs(r->points[k].load_n - exact.pump_load[k]));
      worst_position =
          std::max(worst_position, std::fabs(r->points[k].position_m - exact.pump_position[k]));
    }
    EXPECT_LE(worst_load / load_range, c.load_tolerance)
        << "method " << static_cast<int>(c.method) << ": worst load error " << worst_load
        << " N of a range of " << load_range << " N";
    EXPECT_LE(worst_position, c.position_tolerance)
        << "method " << static_cast<int>(c.method) << ": worst position error " << worst_position
        << " m";
  }
}

// Without damping no energy is lost on the way down: the work the polished
// rod does in a cycle (the surface card's area) reaches the plunger (the
// pump card's area). Both are sampled from series of the same harmonics,
// so the two polygons' areas agree to rounding.
TEST(PumpCardPhysics, UndampedCardAreasAreEqual) {
  for (PumpCondition condition : {PumpCondition::kFull, PumpCondition::kFluidPound}) {
    PumpCardInput in = SimulatedInput(ThreeSectionWell(), condition);
    in.damping = 0;
    in.calibrate_damping = false;  // the balance at exactly no damping
    // The surface card as the method sees it: its first 15 harmonics.
    Result<PumpCardResult> r = ComputePumpCard(in);
    ASSERT_TRUE(r.ok());
    const size_t n = in.time_s.size();
    std::vector<double> x(n), y(n);
    const double w = 2 * kPi * in.strokes_per_minute / 60;
    for (int pass = 0; pass < 2; ++pass) {
      const std::vector<double>& v = pass == 0 ? in.position_m : in.load_n;
      std::vector<double>& out = pass == 0 ? x : y;
      for (size_t k = 0; k < n; ++k) {
        double sum = 0;
        for (size_t j = 0; j < n; ++j) sum += v[j];
        out[k] = sum / n;
        for (int h = 1; h <= r->harmonics_used; ++h) {
          Complex c = 0;
          for (size_t j = 0; j < n; ++j) c += v[j] * std::exp(Complex(0, -h * w * in.time_s[j]));
          out[k] += (2.0 / n * c * std::exp(Complex(0, h * w * in.time_s[k]))).real();
        }
      }
    }
    const double surface = PolygonArea(x, y), pump = PumpCardArea(r->points);
    EXPECT_NEAR(pump / surface, 1.0, 1e-9)
        << PumpConditionName(condition) << ": surface " << surface << " J, pump " << pump << " J";
  }
}

// With damping the pump card is smaller by the work the damping force
// c rho A u_t does along the rods in a cycle: T c rho A w^2 / 2 times the
// integral of |U(x)|^2, for one harmonic U(x) e^{i w t}. U(x) comes here
// from integrating U'' = -(w^2 - i c w) / a^2 U down the rod numerically
// (fourth-order Runge-Kutta), not from the method's own solution.
TEST(PumpCardPhysics, DampedCardIsSmallerByTheDissipatedWork) {
  const double length = 1500, area = kPi / 4 * 0.022 * 0.022, ea = kE * area;
  const double nu = 0.3, c = kPi * kWaveSpeed * nu / (2 * length);
  const double period = 10, w = 2 * kPi / period;
  const Complex position(1.4, 0), load(-4000, 9000);  // surface amplitudes, m and N
  PumpCardInput in = UniformRod(length);
  in.damping = nu;
  const double weight = (kRho - 1000) * 9.80665 * area * length;
  const int points = 400;
  for (int k = 0; k < points; ++k) {
    const double t = period * k / points;
    const Complex e = std::exp(Complex(0, w * t));
    in.time_s.push_back(t);
    in.position_m.push_back(1.5 + (position * e).real());
    in.load_n.push_back(weight + 20000 + (load * e).real());
  }
  Result<PumpCardResult> r = ComputePumpCard(in);
  ASSERT_TRUE(r.ok());

  const Complex k2 = Complex(w * w, -c * w) / (kWaveSpeed * kWaveSpeed);
  const int steps = 3000;
  const double h = length / steps;
  Complex u = position, du = -load / ea;  // tension is -E A dU/dx
  double integral = 0;                    // of |U|^2, trapezoidal
  for (int i = 0; i < steps; ++i) {
    integral += h / 2 * std::norm(u);
    const Complex k1u = du, k1d = -k2 * u;
    const Complex k2u = du + h / 2 * k1d, k2d = -k2 * (u + h / 2 * k1u);
    const Complex k3u = du + h / 2 * k2d, k3d = -k2 * (u + h / 2 * k2u);
    const Complex k4u = du + h * k3d, k4d = -k2 * (u + h * k3u);
    u += h / 6 * (k1u + 2.0 * k2u + 2.0 * k3u + k4u);
    du += h / 6 * (k1d + 2.0 * k2d + 2.0 * k3d + k4d);
    integral += h / 2 * std::norm(u);
  }
  const double dissipated = period * c * kRho * area * w * w / 2 * integral;
  const double surface = PolygonArea(in.position_m, in.load_n), pump = PumpCardArea(r->points);
  constexpr double kTolerance = 0.01;  // of the dissipated work
  EXPECT_NEAR(surface - pump, dissipated, kTolerance * dissipated)
      << "surface " << surface << " J, pump " << pump << " J, dissipated " << dissipated << " J";
  EXPECT_GT(dissipated, 0.05 * surface);  // the damping matters in this case
}

// Splitting a section into two equal ones describes the same rods.
TEST(PumpCardPhysics, SplittingASectionChangesNothing) {
  const struct {
    PumpCardMethod method;
    double tolerance;  // normalised RMS
  } cases[] = {
      {PumpCardMethod::kGibbs, 1e-12},
      // The march places its nodes per section, so the split moves them.
      {PumpCardMethod::kFiniteDifference, 1e-3},
  };
  for (const auto& c : cases) {
    PumpCardInput whole = SimulatedInput(ThreeSectionWell(), PumpCondition::kFluidPound);
    whole.method = c.method;
    PumpCardInput split = whole;
    split.rods = {whole.rods[0],
                  {whole.rods[1].length_m / 2, whole.rods[1].diameter_m},
                  {whole.rods[1].length_m / 2, whole.rods[1].diameter_m},
                  whole.rods[2]};
    const Result<PumpCardResult> a = ComputePumpCard(whole), b = ComputePumpCard(split);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_LE(NormalisedRms(a->points, b->points), c.tolerance)
        << "method " << static_cast<int>(c.method);
    EXPECT_NEAR(a->fillage, b->fillage, 10 * c.tolerance);
  }
}

TEST(PumpCardPhysics, GibbsAndFiniteDifferencesAgreeOnMadeCards) {
  constexpr double kTolerance = 0.01;  // normalised RMS
  for (const SimulationInput& well : {OneSectionWell(), ThreeSectionWell()}) {
    for (int c = 0; c <= static_cast<int>(PumpCondition::kRodPart); ++c) {
      const PumpCondition condition = static_cast<PumpCondition>(c);
      PumpCardInput in = SimulatedInput(well, condition);
      const Result<PumpCardResult> gibbs = ComputePumpCard(in);
      in.method = PumpCardMethod::kFiniteDifference;
      const Result<PumpCardResult> fd = ComputePumpCard(in);
      ASSERT_TRUE(gibbs.ok() && fd.ok());
      EXPECT_LE(NormalisedRms(gibbs->points, fd->points), kTolerance)
          << PumpConditionName(condition) << ", " << well.rods.size() << " sections";
    }
  }
}

}  // namespace
}  // namespace tervolin::testing
