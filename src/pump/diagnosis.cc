// The pump's condition from the physical evidence of its card
// (card_evidence.h): each condition's score is the product of the few
// soft tests its physics needs, all of them at once, so no single feature
// names a condition. Fill states exclude each other (full, fluid pound,
// gas interference, gas lock, rod part); a leak or tagging may come with
// an incomplete fill and is then reported beside it. The confidence is
// the leading score less half the best exclusive alternative's, capped
// where the test rests on an assumed part of the well; too close a call
// is unknown.
#include <algorithm>
#include <array>
#include <cmath>

#include "card_evidence.h"
#include "rod_string.h"
#include "shoelace.h"
#include "strokes.h"
#include "tervolin/pump_card.h"

namespace tervolin {
namespace pump {
namespace {

using C = PumpCondition;

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Shoelace area of the closed card over its bounding box, in coordinates
// scaled to the box (so no product can overflow).
double AreaRatio(const std::vector<PumpCardPoint>& p, double x0, double dx, double y0, double dy) {
  const double sx = 1 / dx, sy = 1 / dy;
  return std::fabs(TwiceSignedArea(
             p.size(), [&](size_t k) { return (p[k].position_m - x0) * sx; },
             [&](size_t k) { return (p[k].load_n - y0) * sy; })) /
         2;
}

// The measurements of PumpCardFeatures, as they have always been read.
PumpCardFeatures Measure(const std::vector<PumpCardPoint>& p, const StrokeReading& s,
                         double expected) {
  PumpCardFeatures f;
  f.upstroke_load_n = s.upstroke_load_n;
  f.downstroke_load_n = s.downstroke_load_n;
  f.expected_fluid_load_n = expected;
  const double span = s.upstroke_load_n - s.downstroke_load_n;
  const double ref = expected > 0 ? expected : std::max(span, 0.0);
  if (ref > 0) f.fluid_load_ratio = span / ref;
  double lo = p[0].load_n, hi = p[0].load_n, sum = 0;
  for (const PumpCardPoint& q : p) {
    lo = std::min(lo, q.load_n);
    hi = std::max(hi, q.load_n);
    sum += q.load_n;
  }
  if (ref > 0) f.mean_load_ratio = sum / static_cast<double>(p.size()) / ref;
  if (s.gross_m <= 0) return f;
  const double gross = s.gross_m;
  if (hi > lo) f.area_ratio = AreaRatio(p, p[s.bottom].position_m, gross, lo, hi - lo);
  if (span <= 0) return f;
  const double top = p[s.top].position_m, bottom = p[s.bottom].position_m;
  auto level = [&](double share) { return s.downstroke_load_n + share * span; };
  auto share = [&](double travel) { return Clamp01(travel / gross); };
  // Where the load falls below (rises above) l on the downstroke (upstroke),
  // walked forward from the stroke's start or backward from its end.
  auto falls = [&](double l, Walk walk) {
    return walk == Walk::kForward
               ? CrossingPosition(p, s.top, s.bottom, l, Crossing::kFalling, walk, 1).value_or(bottom)
               : CrossingPosition(p, s.bottom, s.top, l, Crossing::kFalling, walk, 1).value_or(top);
  };
  auto rises = [&](double l, Walk walk) {
    return walk == Walk::kForward
               ? CrossingPosition(p, s.bottom, s.top, l, Crossing::kRising, walk, 1).value_or(top)
               : CrossingPosition(p, s.top, s.bottom, l, Crossing::kRising, walk, 1).value_or(bottom);
  };
  f.drop_travel = share(falls(level(0.75), Walk::kForward) - falls(level(0.25), Walk::kForward));
  f.drop_onset = share(falls(level(0.85), Walk::kForward) - falls(level(0.5), Walk::kForward));
  f.pickup_travel = share(rises(level(0.75), Walk::kForward) - bottom);
  f.early_release = share(top - rises(level(0.75), Walk::kBackward));
  f.early_pickup = share(falls(level(0.25), Walk::kBackward) - bottom);
  double near_bottom = s.downstroke_load_n, near_top = s.upstroke_load_n;
  for (const PumpCardPoint& q : p) {
    const double x = (q.position_m - bottom) / gross;
    if (x < 0.1) near_bottom = std::min(near_bottom, q.load_n);
    if (x > 0.9) near_top = std::max(near_top, q.load_n);
  }
  f.bottom_spike = std::max(0.0, s.downstroke_load_n - near_bottom) / ref;
  f.top_spike = std::max(0.0, near_top - s.upstroke_load_n) / ref;
  return f;
}

// One soft test: a feature against its threshold, passing above it (or
// below), logistic over `width` so that no score is a hard 0 or 1.
struct Test {
  std::string_view name;
  std::string_view unit;
  double threshold;
  double width;
  bool above;
  double Pass(double v) const {
    const double z = (above ? v - threshold : threshold - v) / width;
    return 1 / (1 + std::exp(-std::clamp(z, -40.0, 40.0)));
  }
};

// The thresholds, each from the physics it tests (see card_evidence.h).
constexpr Test kLoaded{"load_ratio", "expected fluid load", 0.25, 0.04, true};
constexpr Test kPeakNearRodWeight{"peak_over_rod_weight", "buoyant rod weight", 1.2, 0.04, false};
constexpr Test kLittleSurfaceWork{"surface_work_ratio", "stroke x peak load", 0.18, 0.03, false};
constexpr Test kSwings{"swing_ratio", "expected fluid load", 0.3, 0.05, true};
constexpr Test kThinCard{"pump_area_ratio", "gross stroke x load swing", 0.15, 0.03, false};
// Full and incomplete share one boundary, so that between them a card
// leans to the nearer at a confidence that shrinks towards it.
constexpr Test kFull{"fillage", "gross stroke", 0.88, 0.02, true};
constexpr Test kIncomplete{"fillage", "gross stroke", 0.88, 0.02, false};
constexpr Test kGasCurve{"gas_likeness", "gas compression curve", 0.5, 0.1, true};
constexpr Test kSteepFall{"gas_likeness", "gas compression curve", 0.5, 0.1, false};
constexpr Test kUpstrokeLoss{"upstroke_load_loss", "fluid load", 0.09, 0.02, true};
constexpr Test kLatePickup{"pickup_excess", "gross stroke", 0.03, 0.01, true};
constexpr Test kDownstrokeRise{"downstroke_load_rise", "fluid load", 0.04, 0.01, true};
constexpr Test kLateUnloading{"unloading_delay", "gross stroke", 0.012, 0.004, true};
// A deeper fall is the fill's, not the leak's.
constexpr Test kMildUnloading{"unloading_delay", "gross stroke", 0.12, 0.02, false};
constexpr Test kNoOpening{"fillage", "gross stroke", 0.2, 0.03, false};
constexpr Test kOpens{"fillage", "gross stroke", 0.2, 0.03, true};
constexpr Test kLateOpening{"fillage", "gross stroke", 0.35, 0.05, false};
constexpr Test kAsymmetricFall{"fall_asymmetry", "upper over lower half", 1.25, 0.08, true};
// The gas curve's own asymmetry is 1.2 (r = 1.5) to 2.6 (r = 20); far
// beyond it the fall is a slope ending in a step.
constexpr Test kNotAStepAfterASlope{"fall_asymmetry", "upper over lower half", 4.5, 0.2, false};
constexpr Test kCurvedEnd{"fall_lower_half", "a smoothed step's", 1.3, 0.15, true};
constexpr Test kBottomSpike{"bottom_spike", "fluid load", 0.13, 0.02, true};
constexpr Test kTopSpike{"top_spike", "fluid load", 0.13, 0.02, true};
constexpr Test kSurfaceSpike{"surface_spike", "fluid load", 0.05, 0.015, true};
// The weight the card still hangs against the string's (given) or the
// least a string to the pump weighs (assumed): a part leaves much less.
constexpr Test kMissingRods{"card_rod_weight", "string's buoyant weight", 0.85, 0.04, false};
// Assumed rods: below the least a string to the pump can weigh.
constexpr Test kMissingAssumedRods{"card_rod_weight", "lightest string's buoyant weight", 1.0, 0.04,
                                   false};
// A gas-locked pump transfers no fluid load: a thin loop well below the
// expected, and never a card lifting twice the rods' weight.
constexpr Test kNoFluidLoad{"load_ratio", "expected fluid load", 0.75, 0.06, false};
constexpr Test kNotLiftingTwice{"peak_over_rod_weight", "buoyant rod weight", 2.1, 0.06, false};

// Most a class that rests on an assumed part of the well may score: a
// leak, tagging or a rod part seen through a guessed rod string is below
// the confidence a call needs (it is at most the runner-up); a gas lock
// only just above it.
constexpr double kAssumedCap = 0.38;
constexpr double kAssumedGasLockCap = 0.55;
// A leading score below this is no call: nothing fits the card.
constexpr double kMinScore = 0.3;
// Most a condition resting on a figure the card doubts may score.
constexpr double kDoubtCap = 0.6;

constexpr std::array<C, 9> kConditions = {C::kFull,
                                          C::kFluidPound,
                                          C::kGasInterference,
                                          C::kGasLock,
                                          C::kTravellingValveLeak,
                                          C::kStandingValveLeak,
                                          C::kHittingDown,
                                          C::kHittingUp,
                                          C::kRodPart};

bool IsIncompleteFill(C c) { return c == C::kFluidPound || c == C::kGasInterference; }
bool IsDefect(C c) {
  return c == C::kTravellingValveLeak || c == C::kStandingValveLeak || c == C::kHittingDown ||
         c == C::kHittingUp;
}
// Whether two conditions cannot both hold: all pairs but an incomplete
// fill with a leak or tagging.
bool Exclusive(C a, C b) {
  return !((IsIncompleteFill(a) && IsDefect(b)) || (IsIncompleteFill(b) && IsDefect(a)));
}

struct Judged {
  CardEvidence e;
  double surface_bottom = 0, surface_top = 0;  // the surface spikes above the roughness
  double tv_loss = 0, sv_rise = 0;             // with the damping's share taken off
  double rod_weight_share = 0;                 // card's rod weight / reference, 0 unknown
  bool rods_assumed = false;
  double incomplete = 0;                       // the incomplete-fill family
  std::array<double, kConditions.size()> score{};
};

size_t IndexOf(C c) {
  return static_cast<size_t>(std::find(kConditions.begin(), kConditions.end(), c) -
                             kConditions.begin());
}
double& ScoreOf(Judged& j, C c) { return j.score[IndexOf(c)]; }
double ScoreOf(const Judged& j, C c) { return j.score[IndexOf(c)]; }

// A test the missing surface card cannot confirm passes halfway.
constexpr double kNoSurface = 0.5;

// A rod part: little load reaching the plunger, and the polished rod
// carrying about the rods' weight and doing little work on it. With the
// weight the card hangs known (the pump card's offset), the missing string
// decides; else the surface peak against the rods. Sets the rod weight
// share; *missing: how surely the card's own loads show a string missing.
double JudgeRodPart(const CardEvidence& e, const PumpDiagnosisInput& in, double loaded, Judged* j,
                    double* missing) {
  const double peak_low = e.peak_over_rod_weight > 0
                              ? kPeakNearRodWeight.Pass(e.peak_over_rod_weight)
                              : kNoSurface;
  const double work_low =
      e.surface_work_ratio ? kLittleSurfaceWork.Pass(*e.surface_work_ratio) : kNoSurface;
  // With the rods known their weight decides (a working pump's peak is
  // that weight and the fluid load); estimated, the card's little work.
  const double weight_reference = in.rods_assumed ? in.min_rod_weight_n : in.buoyant_rod_weight_n;
  const bool weight_known = in.card_rod_weight_n != 0 && weight_reference > 0;
  j->rod_weight_share = weight_known ? in.card_rod_weight_n / weight_reference : 0;
  const Test& missing_test = in.rods_assumed ? kMissingAssumedRods : kMissingRods;
  *missing = weight_known ? missing_test.Pass(j->rod_weight_share) : 0;
  return (1 - loaded) * work_low *
         std::max(*missing, e.rod_weight_estimated || e.peak_over_rod_weight <= 0 ? 1 : peak_low);
}

// Whether the fall is the gas's compression curve. The unloading's rate
// over the stroke (its spread against the gas curve's) decides whether
// the fall is gradual; its shape (steepest last, no step at its end) then
// whether it is gas: a gradual fall of another shape is no pound either,
// and stays between the two.
double JudgeGas(const CardEvidence& e) {
  const double shape = kAsymmetricFall.Pass(e.fall_asymmetry) *
                       kNotAStepAfterASlope.Pass(e.fall_asymmetry) *
                       kCurvedEnd.Pass(e.fall_lower_half);
  return kGasCurve.Pass(e.gas_likeness) * (0.5 + 0.5 * shape);
}

// Gas compressed all the way down without the valve opening: a thin card,
// or a compression curve that reaches the bottom. A card without area (the
// gas compressed and expanded along one curve) is a gas lock even where
// its fall seems to open the valve late.
double JudgeGasLock(const CardEvidence& e, double loaded, double rod_part, double thin) {
  const double swings = std::max(loaded, kSwings.Pass(e.swing_ratio));
  const double not_twice =
      e.peak_over_rod_weight > 0 ? kNotLiftingTwice.Pass(e.peak_over_rod_weight) : 1.0;
  return swings * (1 - rod_part) *
         (thin * kLateOpening.Pass(e.fillage) +
          (1 - thin) * kNoOpening.Pass(e.fillage) * kNoFluidLoad.Pass(e.load_ratio) * not_twice);
}

// The leaks and the tagging, read on a pump whose travelling valve opens
// (`working`; a gas lock's compression spikes are no impact). Sets the
// leaks' losses and the surface spikes above the roughness in *j.
struct Defects {
  double tv = 0, sv = 0, hd = 0, hu = 0;
};

Defects JudgeDefects(const CardEvidence& e, double working, Judged* j) {
  Defects d;
  j->tv_loss = e.upstroke_load_loss - e.damping_like;
  j->sv_rise = e.downstroke_load_rise - e.damping_like;
  d.tv = working * kUpstrokeLoss.Pass(j->tv_loss);
  d.sv = working * kDownstrokeRise.Pass(j->sv_rise) * kLateUnloading.Pass(1 - e.fall50) *
         kMildUnloading.Pass(1 - e.fall50);
  j->surface_bottom = e.surface_bottom_spike.size - 2 * e.surface_roughness;
  j->surface_top = e.surface_top_spike.size - 2 * e.surface_roughness;
  // The surface card's spike at the same phase (a wave's travel later)
  // adds to the pump's, though the rods' damping may smooth it on a long
  // string; where the measured position itself jitters, it cannot.
  auto surface_seen = [&](const SurfaceSpike& spike, double above_roughness) {
    switch (spike.seen) {
      case SurfaceSpike::Seen::kMeasured:
        return 0.7 + 0.3 * kSurfaceSpike.Pass(above_roughness);
      case SurfaceSpike::Seen::kPositionJitters:
        return kNoSurface;  // the measurement's own jitter
      case SurfaceSpike::Seen::kNoSurfaceCard:
        break;
    }
    return kNoSurface + 0.2;
  };
  d.hd = working * kBottomSpike.Pass(e.bottom_spike) *
         surface_seen(e.surface_bottom_spike, j->surface_bottom);
  d.hu = working * kTopSpike.Pass(e.top_spike) * surface_seen(e.surface_top_spike, j->surface_top);
  return d;
}

// The rods' model shapes the tagging spikes, the leaks' slopes and the
// weight a rod part is judged by; the pump's data the expected load. A
// rod part the card's own loads show (the weight it hangs against what
// any string to the pump weighs) does not rest on the assumption.
void CapAssumed(const PumpDiagnosisInput& in, double missing, Judged* j) {
  if (in.rods_assumed) {
    for (C c : {C::kRodPart, C::kHittingDown, C::kHittingUp, C::kTravellingValveLeak,
                C::kStandingValveLeak}) {
      if (c == C::kRodPart && missing > 0.5) continue;
      ScoreOf(*j, c) = std::min(ScoreOf(*j, c), kAssumedCap);
    }
    ScoreOf(*j, C::kGasLock) = std::min(ScoreOf(*j, C::kGasLock), kAssumedGasLockCap);
  }
  if (in.pump_assumed) ScoreOf(*j, C::kRodPart) = std::min(ScoreOf(*j, C::kRodPart), kAssumedCap);
}

Judged Judge(const CardEvidence& e, const PumpDiagnosisInput& in) {
  Judged j;
  j.e = e;
  j.rods_assumed = in.rods_assumed;
  const double loaded = kLoaded.Pass(e.load_ratio);
  double missing = 0;
  const double rod_part = JudgeRodPart(e, in, loaded, &j, &missing);
  const double thin = kThinCard.Pass(e.pump_area_ratio);
  const double gas = JudgeGas(e);
  const double gas_lock = JudgeGasLock(e, loaded, rod_part, thin);
  const double pumping = loaded * (1 - thin);
  const double working = pumping * kOpens.Pass(e.fillage);
  const double incomplete = pumping * kIncomplete.Pass(e.fillage) * kOpens.Pass(e.fillage);
  j.incomplete = incomplete;
  const Defects d = JudgeDefects(e, working, &j);
  // With the rods assumed, a leak or tag seen through them is doubtful
  // and does not outweigh the fill (nor, below, lead).
  const double doubt = in.rods_assumed ? kAssumedCap : 1.0;
  const double defect = std::min(doubt, std::max({d.tv, d.sv, d.hd, d.hu}));

  ScoreOf(j, C::kFull) = pumping * kFull.Pass(e.fillage) * (1 - defect);
  ScoreOf(j, C::kFluidPound) = incomplete * (1 - gas);
  ScoreOf(j, C::kGasInterference) = incomplete * gas;
  ScoreOf(j, C::kGasLock) = gas_lock;
  ScoreOf(j, C::kTravellingValveLeak) = d.tv;
  ScoreOf(j, C::kStandingValveLeak) = d.sv;
  ScoreOf(j, C::kHittingDown) = d.hd;
  ScoreOf(j, C::kHittingUp) = d.hu;
  ScoreOf(j, C::kRodPart) = rod_part;
  CapAssumed(in, missing, &j);
  return j;
}

// Whether condition c rests on the doubted figure: the rods' weight
// shapes the spikes and the leaks' slopes, their stiffness the fill and
// the slopes too, the fluid load what a gas lock or a part is judged by.
bool RestsOn(C c, std::string_view doubt) {
  if (doubt == "rod_weight") {
    return c == C::kHittingDown || c == C::kHittingUp || c == C::kTravellingValveLeak ||
           c == C::kStandingValveLeak || c == C::kGasLock;
  }
  if (doubt == "rod_stiffness") {
    return c == C::kTravellingValveLeak || c == C::kStandingValveLeak || c == C::kFull ||
           IsIncompleteFill(c);
  }
  if (doubt == "fluid_load") return c == C::kRodPart || c == C::kGasLock;
  return false;
}

double DoubtCap(C c, std::span<const PumpDataDoubt> doubts) {
  for (const PumpDataDoubt& d : doubts) {
    if (RestsOn(c, d.name)) return kDoubtCap;
  }
  return 1.0;
}

void AddEvidence(const Test& t, double value, C c, std::vector<PumpEvidence>* out) {
  const bool supports = t.above ? value > t.threshold : value < t.threshold;
  out->push_back({t.name, value, t.unit, t.threshold, supports, c});
}

// The features a condition's score rests on.
void Explain(const Judged& j, C c, std::vector<PumpEvidence>* out) {
  const CardEvidence& e = j.e;
  switch (c) {
    case C::kRodPart:
      AddEvidence(kLoaded, e.load_ratio, c, out);
      if (j.rod_weight_share != 0) {
        AddEvidence(j.rods_assumed ? kMissingAssumedRods : kMissingRods, j.rod_weight_share, c, out);
      }
      if (e.peak_over_rod_weight > 0 && !e.rod_weight_estimated) {
        AddEvidence(kPeakNearRodWeight, e.peak_over_rod_weight, c, out);
      }
      if (e.surface_work_ratio) AddEvidence(kLittleSurfaceWork, *e.surface_work_ratio, c, out);
      return;
    case C::kGasLock:
      AddEvidence(kNoOpening, e.fillage, c, out);
      AddEvidence(kNoFluidLoad, e.load_ratio, c, out);
      if (e.peak_over_rod_weight > 0) AddEvidence(kNotLiftingTwice, e.peak_over_rod_weight, c, out);
      AddEvidence(kThinCard, e.pump_area_ratio, c, out);
      AddEvidence(kGasCurve, e.gas_likeness, c, out);
      return;
    case C::kFull:
      AddEvidence(kFull, e.fillage, c, out);
      return;
    case C::kFluidPound:
      AddEvidence(kIncomplete, e.fillage, c, out);
      AddEvidence(kSteepFall, e.gas_likeness, c, out);
      AddEvidence(kAsymmetricFall, e.fall_asymmetry, c, out);
      return;
    case C::kGasInterference:
      AddEvidence(kIncomplete, e.fillage, c, out);
      AddEvidence(kGasCurve, e.gas_likeness, c, out);
      AddEvidence(kAsymmetricFall, e.fall_asymmetry, c, out);
      AddEvidence(kCurvedEnd, e.fall_lower_half, c, out);
      return;
    case C::kTravellingValveLeak:
      AddEvidence(kUpstrokeLoss, j.tv_loss, c, out);
      AddEvidence(kLatePickup, e.pickup_excess, c, out);
      return;
    case C::kStandingValveLeak:
      AddEvidence(kDownstrokeRise, j.sv_rise, c, out);
      AddEvidence(kLateUnloading, 1 - e.fall50, c, out);
      AddEvidence(kMildUnloading, 1 - e.fall50, c, out);
      return;
    case C::kHittingDown:
      AddEvidence(kBottomSpike, e.bottom_spike, c, out);
      if (e.surface_bottom_spike.seen == SurfaceSpike::Seen::kMeasured) {
        AddEvidence(kSurfaceSpike, j.surface_bottom, c, out);
      }
      return;
    case C::kHittingUp:
      AddEvidence(kTopSpike, e.top_spike, c, out);
      if (e.surface_top_spike.seen == SurfaceSpike::Seen::kMeasured) {
        AddEvidence(kSurfaceSpike, j.surface_top, c, out);
      }
      return;
    case C::kUnknown:
      return;
  }
}

// The result's diagnosis as it is before any reading: unknown, nothing
// found.
void ClearDiagnosis(const PumpDiagnosisInput& in, PumpCardResult* result) {
  result->condition = C::kUnknown;
  result->confidence = 0;
  result->runner_up = C::kUnknown;
  result->runner_up_confidence = 0;
  result->also_present.clear();
  result->evidence.clear();
  result->rods_assumed = in.rods_assumed;
  result->pump_assumed = in.pump_assumed;
  result->features = PumpCardFeatures();
}

// Whether the card has points enough, all finite, to be read.
bool Readable(const std::vector<PumpCardPoint>& points) {
  if (points.size() < static_cast<size_t>(kMinPumpCardPoints)) return false;
  for (const PumpCardPoint& p : points) {
    if (!std::isfinite(p.position_m) || !std::isfinite(p.load_n)) return false;
  }
  return true;
}

// The input with each figure that is negative or not finite taken as 0
// (not known), and a surface card with any point not finite dropped.
PumpDiagnosisInput Checked(const PumpDiagnosisInput& in) {
  PumpDiagnosisInput checked = in;
  for (double* v : {&checked.expected_fluid_load_n, &checked.intake_pressure_pa,
                    &checked.discharge_pressure_pa, &checked.buoyant_rod_weight_n,
                    &checked.tubing_stretch_m, &checked.wave_travel_s,
                    &checked.strokes_per_minute, &checked.plunger_diameter_m}) {
    if (!std::isfinite(*v) || *v < 0) *v = 0;
  }
  for (const std::span<const double>& v : {in.surface_position_m, in.surface_load_n}) {
    for (double x : v) {
      if (!std::isfinite(x)) checked.surface_position_m = checked.surface_load_n = {};
    }
  }
  return checked;
}

// The call from the scores: the leading condition, its confidence, the
// nearest competing class (the exclusive rival of most score, the second
// of all where none competes), what is also present, and the evidence of
// the lead and the runner-up. The incomplete fill ranks as a family,
// under its leading member.
void Call(const Judged& j, std::span<const PumpDataDoubt> doubts, PumpCardResult* result) {
  std::array<double, kConditions.size()> rank = j.score;
  const C member = ScoreOf(j, C::kFluidPound) >= ScoreOf(j, C::kGasInterference)
                       ? C::kFluidPound
                       : C::kGasInterference;
  rank[IndexOf(member)] = j.incomplete;
  size_t lead = 0;
  for (size_t i = 1; i < rank.size(); ++i) {
    if (rank[i] > rank[lead]) lead = i;
  }
  // A leak or tag beside a clear incomplete fill is reported with it; the
  // fill, the pump's state, leads.
  if (IsDefect(kConditions[lead]) && j.incomplete >= 0.5) lead = IndexOf(member);
  size_t second = lead == 0 ? 1 : 0;
  size_t rival_at = j.score.size();
  for (size_t i = 0; i < j.score.size(); ++i) {
    if (i == lead) continue;
    if (j.score[i] > j.score[second] || second == lead) second = i;
    if (Exclusive(kConditions[lead], kConditions[i]) &&
        (rival_at == j.score.size() || j.score[i] > j.score[rival_at])) {
      rival_at = i;
    }
  }
  if (rival_at < j.score.size()) second = rival_at;
  // An incomplete fill is called as a family against what lies outside
  // it; the member it names is as sure as its lead over the other member.
  const bool family = IsIncompleteFill(kConditions[lead]);
  double rival = 0, member_cap = 1;
  for (size_t i = 0; i < j.score.size(); ++i) {
    if (i == lead || !Exclusive(kConditions[lead], kConditions[i])) continue;
    if (family && IsIncompleteFill(kConditions[i])) {
      member_cap = 0.5 + (j.score[lead] - j.score[i]);
      continue;
    }
    rival = std::max(rival, j.score[i]);
  }
  const double best = rank[lead];
  result->incomplete_fill_score = j.incomplete;
  result->fluid_pound_score = ScoreOf(j, C::kFluidPound);
  result->gas_interference_score = ScoreOf(j, C::kGasInterference);
  if (best < kMinScore) {
    // Nothing fits the card: the closest condition is the runner-up.
    result->runner_up = kConditions[lead];
    result->runner_up_confidence = best;
    Explain(j, kConditions[lead], &result->evidence);
  } else {
    // A close call names the nearer class at a confidence that shrinks
    // towards the boundary; one resting on a doubted figure is capped.
    result->condition = kConditions[lead];
    result->confidence = std::min(
        {Clamp01(best - rival / 2), member_cap, DoubtCap(kConditions[lead], doubts)});
    result->runner_up = kConditions[second];
    result->runner_up_confidence = j.score[second];
    Explain(j, kConditions[lead], &result->evidence);
    for (size_t i = 0; i < j.score.size(); ++i) {
      if (i != lead && j.score[i] >= 0.5 && !Exclusive(kConditions[lead], kConditions[i])) {
        result->also_present.push_back(kConditions[i]);
      }
    }
    std::sort(result->also_present.begin(), result->also_present.end(),
              [&](C a, C b) { return ScoreOf(j, a) > ScoreOf(j, b); });
  }
  Explain(j, kConditions[second], &result->evidence);
}

// The travelling valve's opening ends the net stroke; a pump that lifts
// nothing has none. The displacement follows from it.
void SetNetStroke(const StrokeReading& s, const CardEvidence& e, const PumpDiagnosisInput& checked,
                  PumpCardResult* result) {
  if (s.gross_m > 0 && s.upstroke_load_n > s.downstroke_load_n) {
    result->fillage = e.fillage;
    result->net_stroke_m = e.fillage * s.gross_m;
  }
  if (result->condition == C::kRodPart || result->condition == C::kGasLock) {
    result->net_stroke_m = 0;
    result->fillage = 0;
  }
  result->displacement_m3_per_day =
      CircleArea(checked.plunger_diameter_m) * result->net_stroke_m * checked.strokes_per_minute * 1440;
}

}  // namespace

void Diagnose(const PumpDiagnosisInput& in, const StrokeReading* strokes, PumpCardResult* result) {
  ClearDiagnosis(in, result);
  if (!Readable(result->points)) return;
  const PumpDiagnosisInput checked = Checked(in);
  const StrokeReading s = strokes != nullptr ? *strokes : ReadStrokes(result->points);
  result->features = Measure(result->points, s, checked.expected_fluid_load_n);
  const Judged j = Judge(MeasureEvidence(result->points, s, checked, result->harmonics_used), checked);
  Call(j, in.doubts, result);
  SetNetStroke(s, j.e, checked, result);
}

}  // namespace pump

void DiagnosePumpCard(const PumpDiagnosisInput& in, PumpCardResult* result) {
  if (result != nullptr) pump::Diagnose(in, nullptr, result);
}

void DiagnosePumpCard(double expected_fluid_load_n, double strokes_per_minute,
                      double plunger_diameter_m, PumpCardResult* result) {
  PumpDiagnosisInput in;
  in.expected_fluid_load_n = expected_fluid_load_n;
  in.strokes_per_minute = strokes_per_minute;
  in.plunger_diameter_m = plunger_diameter_m;
  DiagnosePumpCard(in, result);
}

}  // namespace tervolin
