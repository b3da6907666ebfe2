// ComputePumpCard: checks the input, runs the chosen method on the
// surface card's Fourier series, and reads strokes, fillage and the pump's
// condition from the result.
#include "tervolin/pump_card.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <tuple>

#include "damping.h"
#include "finite_difference.h"
#include "fourier.h"
#include "gibbs.h"
#include "orientation.h"
#include "platform/guarded.h"
#include "rod_check.h"
#include "rod_string.h"
#include "strokes.h"
#include "tervolin/card_import.h"

namespace tervolin {
namespace {

using pump::Complex;
using pump::kGravity;
using pump::kPi;

// Time steps of the finite-difference grid per cycle, at least, and per
// surface point: fine enough that the scheme's second-order error stays
// far below the highest harmonic's.
constexpr int kGridSteps = 256;
constexpr int kGridStepsPerPoint = 2;

// Steel cross-section of a 73 mm tubing of 62 mm bore, the usual string,
// for a well whose tubing is not given.
constexpr double kTypicalTubingAreaM2 = kPi / 4 * (0.073 * 0.073 - 0.062 * 0.062);

// The surface card and the method (CheckedRods has checked the well).
Status CheckInput(const PumpCardInput& in) {
  const size_t n = in.time_s.size();
  if (n == 0) return Status::InvalidArgument("time_s: no points");
  if (in.position_m.size() != n || in.load_n.size() != n) {
    return Status::InvalidArgument("time_s, position_m and load_n differ in length");
  }
  if (n < static_cast<size_t>(kMinPumpCardPoints)) {
    return Status::InvalidArgument("time_s: fewer than " + std::to_string(kMinPumpCardPoints) +
                                   " points");
  }
  if (n > static_cast<size_t>(kMaxCardPoints)) {
    return Status::InvalidArgument("time_s: more than " + std::to_string(kMaxCardPoints) +
                                   " points");
  }
  for (const auto& [v, name] :
       {std::pair{&in.time_s, "time_s"}, std::pair{&in.position_m, "position_m"},
        std::pair{&in.load_n, "load_n"}}) {
    if (Status s = pump::CheckFinite(*v, name); !s.ok()) return s;
  }
  // Loads no polished rod carries (1e39 N was answered for): the range a
  // card import takes, either way.
  for (size_t k = 0; k < n; ++k) {
    if (std::fabs(in.load_n[k]) > kMaxImportPeakLoadN) {
      char text[128];
      std::snprintf(text, sizeof text,
                    "load_n[%zu] = %.4g N is too large: a polished rod carries -1000..1000 kN", k,
                    in.load_n[k]);
      return Status::InvalidArgument(text);
    }
  }
  if (in.harmonics < 1) return Status::InvalidArgument("harmonics is below 1");
  if (in.method != PumpCardMethod::kGibbs && in.method != PumpCardMethod::kFiniteDifference) {
    return Status::InvalidArgument("method is not a known method");
  }
  for (size_t k = 1; k < n; ++k) {
    if (in.time_s[k] < in.time_s[k - 1]) {
      return Status::InvalidArgument("time_s[" + std::to_string(k) +
                                     "] is before the point before it");
    }
  }
  const double period = 60 / in.strokes_per_minute;
  if (in.time_s[n - 1] - in.time_s[0] >= period) {
    return Status::InvalidArgument("time_s spans a period (60 / strokes_per_minute) or more");
  }
  // Several strokes taken as one cycle would make a meaningless pump card.
  if (const int strokes = pump::CountStrokes(in.position_m); strokes > 1) {
    return Status::InvalidArgument("position_m: the card holds " + std::to_string(strokes) +
                                   " strokes; a card is one stroke");
  }
  return Status::Ok();
}

// Periodic linear interpolation of samples v at equal steps dt from t0.
double Interpolate(const std::vector<double>& v, double t0, double dt, double t) {
  const size_t m = v.size();
  const double x = std::max(0.0, (t - t0) / dt);
  const size_t j = static_cast<size_t>(x) % m;
  const double f = x - std::floor(x);
  return v[j] + f * (v[(j + 1) % m] - v[j]);
}

// The surface card's position and dynamic load weighted for the
// trapezoidal series, their means, and the walk over the harmonics.
struct SurfaceSeries {
  SurfaceSeries(const std::vector<double>& time_s, double period_s,
                const std::vector<double>& position, const std::vector<double>& load)
      : period(period_s),
        walk(time_s, period_s),
        weighted_position(time_s.size()),
        weighted_load(time_s.size()) {
    for (size_t k = 0; k < time_s.size(); ++k) {
      weighted_position[k] = walk.weight()[k] * position[k];
      weighted_load[k] = walk.weight()[k] * load[k];
      mean_position += weighted_position[k];
      mean_load += weighted_load[k];
    }
  }
  double period;
  pump::HarmonicWalk walk;
  std::vector<double> weighted_position, weighted_load;
  double mean_position = 0, mean_load = 0;
};

// The surface card's harmonics and the pump card's they gave (index h - 1).
struct Harmonics {
  std::vector<Complex> surface_u, surface_f, pump_u, pump_f;
};

// Gibbs: each harmonic analysed, carried down the rods and added to the
// pump card, in one pass over the points per harmonic.
void GibbsCard(const pump::RodString& rods, int harmonics, SurfaceSeries* s,
               std::vector<double>* position, std::vector<double>* load, Harmonics* kept) {
  const size_t n = s->weighted_position.size();
  double u0, f0;
  pump::GibbsMean(rods, s->mean_position, s->mean_load, &u0, &f0);
  position->assign(n, u0);
  load->assign(n, f0);
  const double w1 = 2 * pump::kPi / s->period;
  Complex pump_u, pump_f;  // the harmonic before, at the pump
  for (int h = 1; h <= harmonics; ++h) {
    // Adds harmonic h - 1 to the pump card while analysing harmonic h.
    Complex surface_u, surface_f;
    s->walk.AddTermsNextCoefficients(pump_u, position, pump_f, load, s->weighted_position,
                                     s->weighted_load, &surface_u, &surface_f);
    pump::GibbsHarmonic(rods, w1 * h, surface_u, surface_f, &pump_u, &pump_f);
    kept->surface_u.push_back(surface_u);
    kept->surface_f.push_back(surface_f);
    kept->pump_u.push_back(pump_u);
    kept->pump_f.push_back(pump_f);
  }
  if (harmonics > 0) s->walk.AddTerms(pump_u, position, pump_f, load);
}

// The Gibbs card made again for damping nu: each pump harmonic's change
// added to it.
void Redamp(const pump::RodString& rods, double nu, SurfaceSeries* s, Harmonics* kept,
            std::vector<double>* position, std::vector<double>* load) {
  std::vector<Complex> u, f;
  pump::PumpHarmonics(rods, nu, 2 * pump::kPi / s->period, kept->surface_u, kept->surface_f, &u,
                      &f);
  s->walk.Restart();
  for (size_t h = 0; h < u.size(); ++h) {
    s->walk.NextAddTerms(u[h] - kept->pump_u[h], position, f[h] - kept->pump_f[h], load);
  }
  kept->pump_u = std::move(u);
  kept->pump_f = std::move(f);
}

// The pump card's points, positions from the lowest; false when a value
// is not finite.
bool ToPoints(const std::vector<double>& position, const std::vector<double>& load,
              std::vector<PumpCardPoint>* points) {
  const double lowest = *std::min_element(position.begin(), position.end());
  points->resize(position.size());
  for (size_t k = 0; k < position.size(); ++k) {
    if (!std::isfinite(position[k]) || !std::isfinite(load[k])) return false;
    (*points)[k] = {position[k] - lowest, load[k]};
  }
  return true;
}

// Everitt and Jennings: the same band-limited surface card on a uniform
// grid, marched down the rods, read back at the card's times.
void FiniteDifferenceCard(const pump::RodString& rods, int harmonics,
                          const std::vector<double>& time_s, SurfaceSeries* s,
                          std::vector<double>* position, std::vector<double>* load) {
  std::vector<Complex> position_c(static_cast<size_t>(harmonics) + 1), load_c(position_c.size());
  position_c[0] = s->mean_position;
  load_c[0] = s->mean_load;
  for (size_t h = 1; h < position_c.size(); ++h) {
    s->walk.Next();
    s->walk.Coefficients(s->weighted_position, s->weighted_load, &position_c[h], &load_c[h]);
  }
  const size_t n = time_s.size();
  const size_t m =
      static_cast<size_t>(std::max(kGridSteps, kGridStepsPerPoint * static_cast<int>(n)));
  const double dt = s->period / static_cast<double>(m);
  std::vector<double> grid_time(m);
  for (size_t j = 0; j < m; ++j) grid_time[j] = time_s[0] + static_cast<double>(j) * dt;
  std::vector<double> grid_position, grid_load, pump_position, pump_load;
  pump::EvaluateSeries(grid_time, s->period, position_c, &grid_position);
  pump::EvaluateSeries(grid_time, s->period, load_c, &grid_load);
  pump::EverittJenningsMarch(rods, s->period, grid_position, grid_load, &pump_position, &pump_load);
  position->resize(n);
  load->resize(n);
  for (size_t k = 0; k < n; ++k) {
    (*position)[k] = Interpolate(pump_position, time_s[0], dt, time_s[k]);
    (*load)[k] = Interpolate(pump_load, time_s[0], dt, time_s[k]);
  }
}

// A change of the calibrated nu too small to make the card again for.
constexpr double kDampingSettled = 0.002;

Status TooLarge() {
  return Status::InvalidArgument("the input's values are too large for a finite pump card");
}

// Every figure of a result, features included, is a finite number.
bool AllFinite(const PumpCardResult& r) {
  const PumpCardFeatures& f = r.features;
  for (double v :
       {r.gross_stroke_m, r.net_stroke_m, r.fillage, r.fluid_load_n, r.displacement_m3_per_day,
        r.confidence, r.runner_up_confidence, r.damping, f.upstroke_load_n, f.downstroke_load_n, f.expected_fluid_load_n,
        f.fluid_load_ratio, f.drop_travel, f.drop_onset, f.pickup_travel, f.early_release,
        f.early_pickup, f.bottom_spike, f.top_spike, f.area_ratio, f.mean_load_ratio}) {
    if (!std::isfinite(v)) return false;
  }
  for (const PumpEvidence& e : r.evidence) {
    if (!std::isfinite(e.value)) return false;
  }
  for (const PumpDataDoubt& d : r.doubts) {
    if (!std::isfinite(d.card_value) || !std::isfinite(d.record_value)) return false;
  }
  const PumpRodCheck& c = r.rod_check;
  for (double v : {c.assumed_weight_n, c.weight_n, c.card_weight_n, c.assumed_stiffness_n_per_m,
                   c.stiffness_n_per_m, c.card_stiffness_n_per_m, c.min_weight_n, c.max_weight_n,
                   c.parted_depth_m, r.incomplete_fill_score, r.fluid_pound_score,
                   r.gas_interference_score}) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}


// The pump card of `in` with rods `rods` (its points, damping and the
// harmonics taken) into out.
Status MakeCard(const PumpCardInput& in, const pump::RodString& rods, double expected,
                PumpCardResult* out) {
  const size_t n = in.time_s.size();
  const double period = 60 / in.strokes_per_minute;
  std::vector<double> dynamic(n);
  for (size_t k = 0; k < n; ++k) dynamic[k] = in.load_n[k] - rods.buoyant_weight_n;
  SurfaceSeries surface(in.time_s, period, in.position_m, dynamic);
  std::vector<double> position, load;
  Harmonics kept;
  out->damping = in.damping;
  out->damping_calibrated = false;
  if (in.method == PumpCardMethod::kGibbs) {
    GibbsCard(rods, out->harmonics_used, &surface, &position, &load, &kept);
    if (!ToPoints(position, load, &out->points)) return TooLarge();
    if (in.calibrate_damping && !in.pump_assumed) {
      // The damping whose pump card does the pump's hydraulic work: one
      // secant from the given nu and a trial beside it, the card made again
      // there when the answer moves it.
      const double w1 = 2 * pump::kPi / period;
      const double a = in.damping, work_a = pump::HarmonicWork(kept.pump_u, kept.pump_f);
      const double b = a < 0.2 ? a + 0.15 : a - 0.15;
      std::vector<Complex> trial_u, trial_f;
      pump::PumpHarmonics(rods, b, w1, kept.surface_u, kept.surface_f, &trial_u, &trial_f);
      const double work_b = pump::HarmonicWork(trial_u, trial_f);
      const std::optional<double> target = pump::HydraulicWork(out->points, expected);
      const std::optional<double> nu =
          target ? pump::SecantDamping(a, work_a, b, work_b, *target) : std::nullopt;
      if (nu) {
        out->damping_calibrated = true;
        if (std::fabs(*nu - out->damping) >= kDampingSettled) {
          out->damping = *nu;
          Redamp(rods, *nu, &surface, &kept, &position, &load);
          if (!ToPoints(position, load, &out->points)) return TooLarge();
        }
      }
    }
    return Status::Ok();
  }
  if (in.calibrate_damping && !in.pump_assumed) {
    // The same balance found on Gibbs' card, then marched.
    PumpCardInput gibbs = in;
    gibbs.method = PumpCardMethod::kGibbs;
    gibbs.harmonics = out->harmonics_used;
    gibbs.rods_assumed = false;  // these rods, not fitted again
    const Result<PumpCardResult> g = ComputePumpCard(gibbs);
    if (g.ok() && g->damping_calibrated) {
      out->damping = g->damping;
      out->damping_calibrated = true;
    }
  }
  Result<pump::RodString> damped = pump::MakeRodString(in.rods, in.modulus_pa, in.rod_density_kg_m3,
                                                       in.fluid_density_kg_m3, out->damping);
  if (!damped.ok()) return damped.status();
  FiniteDifferenceCard(*damped, out->harmonics_used, in.time_s, &surface, &position, &load);
  if (!ToPoints(position, load, &out->points)) return TooLarge();
  return Status::Ok();
}

// A load sample this far (share of the card's load range) from the mean of
// its two neighbours, which agree within kNeighboursAgree, is a spike or a
// dropout; at most kMostMended of the points are mended (more is the card).
constexpr double kIsolatedLoad = 0.25;
constexpr double kNeighboursAgree = 0.05;
constexpr double kMostMended = 0.02;

bool MendIsolatedLoads(std::vector<double>* loads, std::vector<int>* mended) {
  std::vector<double>& f = *loads;
  const size_t n = f.size();
  if (n < 5) return false;
  const auto [lo, hi] = std::minmax_element(f.begin(), f.end());
  const double range = *hi - *lo;
  if (!(range > 0)) return false;
  std::vector<int> at;
  for (size_t k = 0; k < n; ++k) {
    const double a = f[k == 0 ? n - 1 : k - 1], b = f[k + 1 < n ? k + 1 : 0];
    if (std::fabs(a - b) <= kNeighboursAgree * range &&
        std::fabs(f[k] - (a + b) / 2) > kIsolatedLoad * range) {
      at.push_back(static_cast<int>(k));
    }
  }
  if (at.empty() || static_cast<double>(at.size()) > kMostMended * static_cast<double>(n) + 1) {
    return false;
  }
  for (int k : at) {
    const size_t i = static_cast<size_t>(k);
    f[i] = (f[i == 0 ? n - 1 : i - 1] + f[i + 1 < n ? i + 1 : 0]) / 2;
  }
  *mended = std::move(at);
  return true;
}

// Scale of the assumed string's area too small to make the card again for.
constexpr double kScaleSettled = 0.02;

// The tubing's stretch under the fluid load (none for anchored tubing),
// m: a typical tubing's area where the input gives none.
double TubingStretch(const PumpCardInput& in, double expected_fluid_load_n) {
  if (in.tubing_anchored) return 0;
  const double tubing = in.tubing_area_m2 > 0 && std::isfinite(in.tubing_area_m2)
                            ? in.tubing_area_m2
                            : kTypicalTubingAreaM2;
  return expected_fluid_load_n * in.pump_depth_m / (kSteelModulusPa * tubing);
}

// An assumed string is fitted to the card: its stiffness to the pickup
// (the card made again on rods of the area `scale` says, kept in
// *fitted_rods and pointed to by *used), then its weight to the
// downstroke, within what steel rods to the pump can be. The checks are
// made again on the rods used. Fails only where the card cannot be made
// again.
Status FitAssumedRods(const PumpCardInput& in, double expected, const std::optional<double>& scale,
                      pump::RodCheckInput* check, Result<pump::RodString>* fitted_rods,
                      const pump::RodString** used, pump::StrokeReading* strokes,
                      PumpCardResult* out) {
  const PumpRodCheck first = out->rod_check;
  if (scale && std::fabs(*scale - 1) >= kScaleSettled) {
    PumpCardInput fitted = in;
    for (RodSection& r : fitted.rods) r.diameter_m *= std::sqrt(*scale);
    *fitted_rods = pump::CheckedRods(fitted);
    if (fitted_rods->ok()) {
      if (Status s = MakeCard(fitted, **fitted_rods, expected, out); !s.ok()) return s;
      *strokes = pump::ReadStrokes(out->points);
      *used = &**fitted_rods;
    }
  }
  out->doubts.clear();
  check->rods = *used;
  (void)pump::CheckRods(out->points, *strokes, *check, &out->rod_check, &out->doubts);
  PumpRodCheck& c = out->rod_check;
  const bool within = c.card_weight_n >= c.min_weight_n && c.card_weight_n <= c.max_weight_n;
  // Within what the rods can weigh the downstroke goes to zero. Beyond it
  // the offset stays as evidence; only a string whose depth is a guess as
  // well (pump assumed) is taken at the bound itself.
  if (within || in.pump_assumed) {
    const double weight = std::clamp(c.card_weight_n, c.min_weight_n, c.max_weight_n);
    for (PumpCardPoint& q : out->points) q.load_n -= weight - c.weight_n;
    c.weight_n = weight;
    *strokes = pump::ReadStrokes(out->points);
    if (within) {
      std::erase_if(out->doubts, [](const PumpDataDoubt& d) { return d.name == "rod_weight"; });
    }
  }
  c.fitted = true;
  c.assumed_weight_n = first.assumed_weight_n;
  c.assumed_stiffness_n_per_m = first.assumed_stiffness_n_per_m;
  c.card_stiffness_n_per_m = first.card_stiffness_n_per_m;
  return Status::Ok();
}

// What the diagnosis reads beside the pump card: the well's figures, the
// rods used, the surface card and the rod check's findings.
PumpDiagnosisInput DiagnosisInputOf(const PumpCardInput& in, const pump::RodString& used,
                                    double expected, double tubing_stretch,
                                    const PumpCardResult& out) {
  PumpDiagnosisInput diagnosis;
  diagnosis.expected_fluid_load_n = expected;
  diagnosis.strokes_per_minute = in.strokes_per_minute;
  diagnosis.plunger_diameter_m = in.plunger_diameter_m;
  diagnosis.intake_pressure_pa = in.intake_pressure_pa;
  diagnosis.discharge_pressure_pa =
      in.fluid_density_kg_m3 * kGravity * in.pump_depth_m + in.wellhead_pressure_pa;
  diagnosis.buoyant_rod_weight_n = used.buoyant_weight_n;
  diagnosis.tubing_stretch_m = tubing_stretch;
  diagnosis.wave_travel_s = used.length_m / used.wave_speed_m_s;
  diagnosis.surface_position_m = in.position_m;
  diagnosis.surface_load_n = in.load_n;
  diagnosis.rods_assumed = in.rods_assumed;
  diagnosis.pump_assumed = in.pump_assumed;
  diagnosis.card_rod_weight_n = out.rod_check.card_weight_n;
  diagnosis.min_rod_weight_n = out.rod_check.min_weight_n;
  diagnosis.doubts = out.doubts;
  return diagnosis;
}

}  // namespace

Result<PumpCardResult> ComputePumpCard(const PumpCardInput& given) try {
  const Result<pump::RodString> rods = pump::CheckedRods(given);
  if (!rods.ok()) return rods.status();
  if (Status s = CheckInput(given); !s.ok()) return s;
  // A card written in reverse time order is read in its physical order.
  const bool reversed = pump::CounterClockwise(given.position_m, given.load_n);
  const PumpCardInput reversed_input = reversed ? pump::Reversed(given) : PumpCardInput();
  const PumpCardInput& oriented = reversed ? reversed_input : given;
  // Isolated load spikes and dropouts (one sample off where its neighbours
  // agree) are a measurement's, not the pump's: mended before the series,
  // and reported.
  std::vector<int> mended;
  PumpCardInput mended_input;
  if (std::vector<double> loads = oriented.load_n; MendIsolatedLoads(&loads, &mended)) {
    mended_input = oriented;
    mended_input.load_n = std::move(loads);
  }
  const PumpCardInput& in = mended.empty() ? oriented : mended_input;

  PumpCardResult out;
  out.reversed = reversed;
  out.mended_points = mended;
  out.harmonics_used = std::min(in.harmonics, static_cast<int>((in.time_s.size() - 1) / 2));
  const double expected =
      pump::ExpectedFluidLoad(in.fluid_density_kg_m3, in.pump_depth_m, in.wellhead_pressure_pa,
                              in.intake_pressure_pa, in.plunger_diameter_m);
  if (Status s = MakeCard(in, *rods, expected, &out); !s.ok()) return s;
  pump::StrokeReading strokes = pump::ReadStrokes(out.points);

  const double tubing_stretch = TubingStretch(in, expected);
  const auto [surface_lo, surface_hi] = std::minmax_element(in.load_n.begin(), in.load_n.end());
  pump::RodCheckInput check{&*rods,          in.pump_depth_m, in.fluid_density_kg_m3,
                            expected,        in.pump_assumed, tubing_stretch,
                            *surface_hi - *surface_lo, *surface_hi};
  const std::optional<double> scale =
      pump::CheckRods(out.points, strokes, check, &out.rod_check, &out.doubts);
  const pump::RodString* used = &*rods;
  Result<pump::RodString> fitted_rods = Status::NotFound("not fitted");
  if (in.rods_assumed && pump::CardLifts(out.points, strokes, check)) {
    if (Status s = FitAssumedRods(in, expected, scale, &check, &fitted_rods, &used, &strokes, &out);
        !s.ok()) {
      return s;
    }
  }
  out.gross_stroke_m = strokes.gross_m;
  out.net_stroke_m = strokes.net_m;
  out.fillage = strokes.fillage;
  out.fluid_load_n = std::max(0.0, strokes.upstroke_load_n - strokes.downstroke_load_n);
  const PumpDiagnosisInput diagnosis = DiagnosisInputOf(in, *used, expected, tubing_stretch, out);
  pump::Diagnose(diagnosis, &strokes, &out);
  if (out.condition == PumpCondition::kRodPart && out.rod_check.card_weight_n > 0) {
    out.rod_check.parted_depth_m =
        pump::DepthOfWeight(*used, in.fluid_density_kg_m3, out.rod_check.card_weight_n);
  }
  if (!AllFinite(out)) {
    return Status::InvalidArgument("the input's values are too large for a finite pump card");
  }
  return out;
} catch (...) {
  return CaughtStatus("pump card");
}

}  // namespace tervolin
