// CheckWellField, CheckWellPlausible, CheckStroke: the ranges real wells
// and pumping units have, and the units a value out of them was likely
// written in.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>

#include "tervolin/well_check.h"

namespace tervolin {
namespace {

// Judges well parameters against one table of plausible ranges and turns a value out of range into
// a refusal that may suggest the unit it was written in. A single value is looked up by name,
// while a whole record is walked in table order; both end in the same per-field check, which
// converts to the record's unit before comparing. A whole record is then tested for fields that
// must agree with each other. The first failure ends the check and is the one returned, and the
// only state is constant tables.
struct Unit {
  const char* name;
  double in_base;  // one of it in the kind's base unit
};

// What a field measures, with the units people write it in. The base unit
// is the record's; the table's is the first of `units`.
struct Kind {
  // Must be spelled as in `units` when it is listed there, because the hint search in Check skips
  // the given unit by comparing names.
  const char* base;
  // The span only points at its array, so the array has to outlive the Kind; the namespace-scope
  // constants below do. After the first entry, order sets which hint wins.
  std::span<const Unit> units;  // [0]: the table's unit; the rest: likely slips
};

constexpr Unit kDiameterUnits[] = {{"mm", 0.001}, {"m", 1}, {"in", 0.0254}, {"cm", 0.01}};
constexpr Unit kLengthUnits[] = {{"m", 1}, {"ft", 0.3048}, {"mm", 0.001}};
constexpr Unit kStrokeUnits[] = {{"m", 1}, {"in", 0.0254}, {"ft", 0.3048}, {"cm", 0.01},
                                 {"mm", 0.001}};
// Several units can fit one value, and the earlier is named: 0.5 given in Pa fits as MPa (5e5) and
// as bar (5e4), so the hint says MPa.
constexpr Unit kPressureUnits[] = {
    {"MPa", 1e6}, {"Pa", 1}, {"kPa", 1e3}, {"bar", 1e5}, {"psi", 6894.757}};
constexpr Unit kDensityUnits[] = {{"kg/m3", 1}, {"g/cm3", 1000}};
constexpr Unit kMillionths[] = {{"millionths", 1e-6}};
constexpr Unit kPlain[] = {{"", 1}};
constexpr Unit kPerMinute[] = {{"per minute", 1}};

constexpr Kind kDiameter{"m", kDiameterUnits};
constexpr Kind kLength{"m", kLengthUnits};
constexpr Kind kStroke{"m", kStrokeUnits};
constexpr Kind kPressure{"Pa", kPressureUnits};
constexpr Kind kDensity{"kg/m3", kDensityUnits};
constexpr Kind kViscosity{"", kMillionths};
constexpr Kind kNumber{"", kPlain};
constexpr Kind kRate{"per minute", kPerMinute};

struct Field {
  const char* name;
  const char* meaning;
  const Kind* kind;
  // Both ends are inclusive. Zero never reaches this range, since Check settles it beforehand
  // through `needed`.
  double lo, hi;  // plausible, record units, for a value above 0
  bool needed;    // zero is refused
};

// Wide enough for every well the field has; narrow enough to catch a
// value in the wrong unit.
constexpr Field kFields[] = {
    {"gjs", "number of rod sections", &kNumber, 1, 3, true},
    {"Dp", "plunger diameter", &kDiameter, 0.012, 0.15, true},
    {"Dn", "tubing inner diameter", &kDiameter, 0.03, 0.16, true},
    {"Lp", "pump depth", &kLength, 30, 5000, true},
    {"Pwh", "wellhead pressure", &kPressure, 1e4, 5e7, true},
    {"Tjkwd", "kept value", &kNumber, 0, 1e4, false},
    {"Smd", "water density", &kDensity, 900, 1300, false},
    {"Tyqmd", "gas density", &kDensity, 0.3, 5, false},
    {"Yymd", "oil density", &kDensity, 600, 1100, true},
    {"Bo", "oil volume factor", &kNumber, 0.9, 4, false},
    {"Rp", "producing gas-oil ratio", &kNumber, 0, 5000, false},
    {"Vw", "water per unit of oil volume", &kNumber, 0, 500, false},
    {"Rs", "dissolved gas-oil ratio", &kNumber, 0, 1000, false},
    {"U1", "liquid viscosity", &kViscosity, 0, 1, false},
    {"Ug", "gas viscosity", &kViscosity, 0, 1, false},
    {"Hd", "intake head depth", &kLength, 0, 6000, false},
    {"H", "tubing length", &kLength, 30, 6000, true},
    {"Z", "gas deviation factor", &kNumber, 0.2, 2, false},
    {"Gcd1", "length of rod section 1", &kLength, 10, 5000, true},
    {"Gcd2", "length of rod section 2", &kLength, 10, 5000, false},
    {"Gcd3", "length of rod section 3", &kLength, 10, 5000, false},
    {"Gzj1", "diameter of rod section 1", &kDiameter, 0.012, 0.045, true},
    {"Gzj2", "diameter of rod section 2", &kDiameter, 0.012, 0.045, false},
    {"Gzj3", "diameter of rod section 3", &kDiameter, 0.012, 0.045, false},
    {"n", "stroke rate", &kRate, 0.5, 30, false},
    {"sl", "stroke length", &kStroke, 0.2, 15, false},
};

// Six significant digits also hide the rounding left by dividing a limit by its unit's size.
std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

const Field* FieldNamed(std::string_view name) {
  for (const Field& f : kFields) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

// The unit `units` means for f, and its size in the record's unit.
Unit GivenUnit(const Field& f, WellUnits units) {
  // For a plunger diameter this gives mm with size 0.001; otherwise the base unit is used with
  // size 1, so the value is compared unchanged.
  if (units == WellUnits::kTable) return f.kind->units[0];
  return {f.kind->base, 1};
}

std::string WithUnit(const std::string& number, const char* unit) {
  return *unit ? number + " " + unit : number;
}

std::string Label(const Field& f) { return std::string(f.name) + " (" + f.meaning + ")"; }

// The order of the tests matters: non-finite, oversized, negative and zero values are settled
// first, so the range test and the unit hint see only finite values above 0.
Status Check(const Field& f, double value, WellUnits units) {
  const Unit given = GivenUnit(f, units);
  // The texts are made only for a refusal: ingest checks every card's well.
  const auto shown = [&] { return WithUnit(Number(value), given.name); };
  if (!std::isfinite(value)) return Status::InvalidArgument(Label(f) + " is not a finite number");
  if (std::fabs(value) > FLT_MAX) {
    return Status::InvalidArgument(Label(f) + " = " + Number(value) +
                                   " lies beyond the range of a 32-bit float");
  }
  if (value < 0) return Status::InvalidArgument(Label(f) + " = " + shown() + " is negative");
  // The limits are converted only for the messages: 0.012 to 0.15 m reads as 12 to 150 when the
  // value is given in mm.
  const double lo = f.lo / given.in_base, hi = f.hi / given.in_base;
  if (value == 0) {
    if (!f.needed) return Status::Ok();
    return Status::InvalidArgument(Label(f) + " is 0: the analysis needs it (" +
                                   WithUnit(Number(lo) + " to " + Number(hi), given.name) + ")");
  }
  // The range alone would accept 2.5 sections, as it lies between 1 and 3.
  if (std::string_view(f.name) == "gjs" && value != std::floor(value)) {
    return Status::InvalidArgument(Label(f) + " = " + shown() + " is not a whole number");
  }
  // A diameter of 70 in mm becomes 0.07 m and passes; 0.07 in mm becomes 0.00007 m and goes on to
  // the refusal below.
  const double base = value * given.in_base;
  if (base >= f.lo && base <= f.hi) return Status::Ok();
  std::string message = Label(f) + " = " + shown() + " is not plausible: it lies between " +
                        WithUnit(Number(lo) + " and " + Number(hi), given.name);
  // Reads the same number in each other unit and names the first that lands in the range: 0.07
  // refused as mm fits as m, so the message asks whether it is in m. With no match the message
  // carries no hint.
  for (const Unit& u : f.kind->units) {
    if (std::string_view(u.name) == given.name) continue;
    const double in_base = value * u.in_base;
    if (in_base >= f.lo && in_base <= f.hi) {
      message += "; is it in " + std::string(u.name) + "?";
      break;
    }
  }
  return Status::InvalidArgument(message);
}

float FieldOf(const JingParam& w, const Field& f) {
  // gjs is the entry before &kFields[1], so the index below would be -1 for it.
  if (std::string_view(f.name) == "gjs") return static_cast<float>(w.gjs);
  // The 25 floats follow gjs in the order of kFields.
  const float* floats = &w.Dp;
  // f must be an element of kFields itself, not a copy, because its position gives the index: Dp
  // yields 0, Lp yields 2 and sl yields 24. Reordering the table alone would check values against
  // another field's range.
  return floats[&f - &kFields[1]];
}

}  // namespace

Status CheckWellField(std::string_view name, double value, WellUnits units) {
  const Field* f = FieldNamed(name);
  if (f == nullptr) {
    return Status::InvalidArgument("'" + std::string(name) + "' is not a well parameter");
  }
  return Check(*f, value, units);
}

Status CheckWellPlausible(const JingParam& well, WellUnits units) {
  // Runs before the field loop, and also bounds the section loop below, which indexes arrays of
  // three.
  if (well.gjs < 1 || well.gjs > 3) {
    return Status::InvalidArgument(Label(kFields[0]) + " = " + std::to_string(well.gjs) +
                                   ": a rod string has 1, 2 or 3 sections");
  }
  for (const Field& f : kFields) {
    if (Status s = Check(f, FieldOf(well, f), units); !s.ok()) return s;
  }
  // The analysis reads the sections up to gjs and ignores the others.
  const float lengths[3] = {well.Gcd1, well.Gcd2, well.Gcd3};
  const float diameters[3] = {well.Gzj1, well.Gzj2, well.Gzj3};
  // Needs no conversion for `units`: lengths are in m in both the table and the record, and
  // diameters are only compared with 0.
  double rods_m = 0;
  for (int i = 0; i < well.gjs; ++i) {
    // Sections 2 and 3 may be 0 as single fields, so only here does gjs = 2 with Gcd2 = 0 get
    // refused.
    if (lengths[i] == 0 || diameters[i] == 0) {
      return Status::InvalidArgument("gjs = " + std::to_string(well.gjs) + " but rod section " +
                                     std::to_string(i + 1) + " has no " +
                                     (lengths[i] == 0 ? "length" : "diameter"));
    }
    rods_m += lengths[i];
  }
  // A water density of 0 passes on its own, but not once Vw is above 0.
  if (well.Vw > 0 && well.Smd == 0) {
    return Status::InvalidArgument("the well carries water (Vw = " + Number(well.Vw) +
                                   ") but its density Smd is 0");
  }
  // The rods hang from the surface to the pump.
  if (std::fabs(rods_m - well.Lp) > 0.2 * well.Lp) {
    // Reached when the two differ by more than a fifth of Lp: for a pump at 1000 m, 850 m of rods
    // pass and 750 m do not.
    return Status::InvalidArgument("the rod string is " + Number(rods_m) +
                                   " m long but the pump is at " + Number(well.Lp) +
                                   " m (Lp): one of them is wrong");
  }
  return Status::Ok();
}

Status CheckStroke(double stroke_m, double rate_per_min) {
  if (!std::isfinite(stroke_m) || !std::isfinite(rate_per_min)) {
    return Status::InvalidArgument("the stroke length or rate is not a finite number");
  }
  // Zero has to be caught here, because sl and n are not marked as needed in kFields and the field
  // check would accept it.
  if (stroke_m == 0) return Status::InvalidArgument("the card has no stroke length (0 m)");
  if (rate_per_min == 0) return Status::InvalidArgument("the card has no stroke rate (0 per minute)");
  // Leaving out the units argument changes nothing for these two fields, whose table unit and
  // record unit are the same.
  if (Status s = CheckWellField("sl", stroke_m); !s.ok()) return s;
  return CheckWellField("n", rate_per_min);
}

}  // namespace tervolin
