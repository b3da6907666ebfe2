// The rods' loading by taper from the pump card's wave-equation solution.
#include "taper_loading.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "oilfield_units.h"
#include "tervolin/loading.h"

namespace tervolin::loading {
namespace {

constexpr double kGoodmanTensileShare = 0.25;
constexpr double kGoodmanMinStressSlope = 0.5625;
// Bisection steps for the top of the compressed length: 2^-10 of the
// string (2 m of 2000 m), within one rod's length (7.6 to 9 m).
constexpr int kCompressionSteps = 10;
// The series' ringing dips a full pump's bottom load a little below 0
// (2 % of its range on forward-model cards, up to 3.5 % on the demo
// field's full pumps): compression counts beyond this share of the bottom
// load's range over the cycle.
constexpr double kCompressionNoiseShare = 0.05;

struct Weights {
  std::vector<double> top_m;           // each section's top depth
  std::vector<double> in_fluid_n_per_m;
};

// The rods' weight in the liquid above depth x, with couplings.
double WeightAbove(const PumpCardInput& in, const Weights& w, double x) {
  double sum = 0;
  for (size_t i = 0; i < in.rods.size(); ++i) {
    const double length = std::clamp(x - w.top_m[i], 0.0, in.rods[i].length_m);
    sum += w.in_fluid_n_per_m[i] * length;
  }
  return sum;
}

void LoadsAt(const PumpCardInput& in, const pump::RodLoads& loads, const Weights& w, double x,
             std::vector<double>* scratch, double* max_n, double* min_n) {
  loads.DynamicLoadAt(x, scratch);
  const double offset = loads.buoyant_weight_n() - WeightAbove(in, w, x);
  const auto [lo, hi] = std::minmax_element(scratch->begin(), scratch->end());
  *max_n = *hi + offset;
  *min_n = *lo + offset;
}

}  // namespace

double GoodmanAllowablePa(double t, double smin, double sf) {
  return (kGoodmanTensileShare * t + kGoodmanMinStressSlope * smin) * sf;
}

double GoodmanLoading(double smax, double smin, double sa) {
  if (!(sa > smin)) return kGoodmanBeyond;
  return std::min(kGoodmanBeyond, std::max(0.0, (smax - smin) / (sa - smin)));
}

namespace {

Status CheckGradeCounts(const PumpCardInput& in, const LoadingWell& well) {
  const size_t n = in.rods.size();
  if (well.rod_grades.size() > n) {
    return Status::InvalidArgument("rod_grades: more grades than rod sections");
  }
  if (well.tensile_strength_pa.size() > n) {
    return Status::InvalidArgument("tensile_strength_pa: more strengths than rod sections");
  }
  if (!std::isfinite(well.service_factor) || !(well.service_factor > 0)) {
    return Status::InvalidArgument("service_factor is not a number above 0");
  }
  return Status::Ok();
}

// Each section's top depth and weight in the liquid; the string's weight
// in air and in the liquid, with couplings, into *out.
Weights WeighRods(const PumpCardInput& in, Loading* out) {
  Weights w;
  double top = 0;
  const double buoyancy = 1 - in.fluid_density_kg_m3 / in.rod_density_kg_m3;
  for (const RodSection& s : in.rods) {
    w.top_m.push_back(top);
    const double air = RodWeightInAirNPerM(s.diameter_m);
    // The load along the string takes the rods as the pump card took them
    // (its density), so that it meets the measured load at the top and the
    // pump card at the bottom; the weight with couplings is reported.
    w.in_fluid_n_per_m.push_back((in.rod_density_kg_m3 - in.fluid_density_kg_m3) * kGravity *
                                 kPi / 4 * s.diameter_m * s.diameter_m);
    out->rods_weight_in_air_n += air * s.length_m;
    out->rods_weight_in_fluid_n += air * buoyancy * s.length_m;
    top += s.length_m;
  }
  return w;
}

// A section's grade and tensile strength, and whether it was taken as D
// for want of either.
struct TaperGrade {
  std::string grade = "D";
  double tensile_strength_pa = 0;
  bool assumed = true;
};

// Each section's grade: its own strength where given, else its grade's,
// else grade D's.
Result<std::vector<TaperGrade>> GradesOf(const PumpCardInput& in, const LoadingWell& well) {
  const size_t n = in.rods.size();
  std::vector<TaperGrade> grades(n);
  for (size_t i = 0; i < n; ++i) {
    const std::string grade = i < well.rod_grades.size() ? well.rod_grades[i] : "";
    const double given = i < well.tensile_strength_pa.size() ? well.tensile_strength_pa[i] : 0;
    if (!std::isfinite(given) || given < 0) {
      return Status::InvalidArgument("tensile_strength_pa[" + std::to_string(i) +
                                     "] is not a number above 0");
    }
    if (given > 0) {
      grades[i] = {grade.empty() ? "own" : grade, given, false};
    } else if (!grade.empty()) {
      Result<double> t = RodGradeTensileStrength(grade);
      if (!t.ok()) {
        return Status::InvalidArgument("rod_grades[" + std::to_string(i) + "]: " +
                                       t.status().message());
      }
      grades[i] = {grade, *t, false};
    } else {
      grades[i].tensile_strength_pa = *RodGradeTensileStrength("D");
    }
  }
  return grades;
}

// Each taper's loads, stresses and Goodman loading, the highest loaded
// one, and the note naming the tapers whose grade was taken as D.
void FillTapers(const PumpCardInput& in, const pump::RodLoads& loads, const LoadingWell& well,
                const Weights& w, const std::vector<TaperGrade>& grades, Loading* out) {
  const size_t n = in.rods.size();
  std::vector<double> scratch;
  for (size_t i = 0; i < n; ++i) {
    TaperLoading t;
    t.top_depth_m = w.top_m[i];
    t.length_m = in.rods[i].length_m;
    t.diameter_m = in.rods[i].diameter_m;
    t.weight_in_air_n_per_m = RodWeightInAirNPerM(t.diameter_m);
    LoadsAt(in, loads, w, t.top_depth_m, &scratch, &t.max_load_n, &t.min_load_n);
    const double area = kPi / 4 * t.diameter_m * t.diameter_m;
    t.max_stress_pa = t.max_load_n / area;
    t.min_stress_pa = t.min_load_n / area;
    t.grade = grades[i].grade;
    t.grade_assumed = grades[i].assumed;
    t.tensile_strength_pa = grades[i].tensile_strength_pa;
    t.allowable_stress_pa =
        GoodmanAllowablePa(t.tensile_strength_pa, t.min_stress_pa, well.service_factor);
    t.goodman_loading = GoodmanLoading(t.max_stress_pa, t.min_stress_pa, t.allowable_stress_pa);
    if (out->highest_goodman_taper < 0 || t.goodman_loading > out->highest_goodman_loading) {
      out->highest_goodman_loading = t.goodman_loading;
      out->highest_goodman_taper = static_cast<int>(i);
    }
    out->tapers.push_back(t);
  }
  std::string note;
  for (size_t i = 0; i < n; ++i) {
    if (grades[i].assumed) note += (note.empty() ? "" : ", ") + std::to_string(i + 1);
  }
  if (!note.empty()) out->rods_note = "grade not given for taper " + note + ": taken as D";
}

// Compression: the lowest load over the cycle rises up the string (more
// rods hang below); where it crosses 0 is the top of the compressed part.
void FillCompression(const PumpCardInput& in, const pump::RodLoads& loads, const Weights& w,
                     Loading* out) {
  std::vector<double> scratch;
  const double length = loads.rods_length_m();
  double max_n = 0, min_n = 0;
  LoadsAt(in, loads, w, length, &scratch, &max_n, &min_n);
  out->bottom_min_load_n = min_n;
  out->bottom_in_compression = min_n < -kCompressionNoiseShare * (max_n - min_n);
  if (!out->bottom_in_compression) return;
  double lo = 0, hi = length;  // min load >= 0 at lo (or lo = 0), < 0 at hi
  LoadsAt(in, loads, w, 0, &scratch, &max_n, &min_n);
  if (min_n < 0) {
    out->compression_length_m = length;
    return;
  }
  for (int k = 0; k < kCompressionSteps; ++k) {
    const double mid = (lo + hi) / 2;
    LoadsAt(in, loads, w, mid, &scratch, &max_n, &min_n);
    (min_n < 0 ? hi : lo) = mid;
  }
  out->compression_length_m = length - (lo + hi) / 2;
}

}  // namespace

Status FillTaperLoading(const PumpCardInput& in, const pump::RodLoads& loads,
                        const LoadingWell& well, Loading* out) {
  if (Status s = CheckGradeCounts(in, well); !s.ok()) return s;
  out->service_factor = well.service_factor;
  const Weights w = WeighRods(in, out);
  // Grades are checked even where the rods are assumed: a bad well file
  // is said whatever the card.
  Result<std::vector<TaperGrade>> grades = GradesOf(in, well);
  if (!grades.ok()) return grades.status();
  out->rods_assumed = in.rods_assumed;
  if (in.rods_assumed) {
    out->rods_note = "rod string assumed: no rod stresses or compression";
    return Status::Ok();
  }
  FillTapers(in, loads, well, w, *grades, out);
  FillCompression(in, loads, w, out);
  return Status::Ok();
}

}  // namespace tervolin::loading
