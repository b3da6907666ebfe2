// A pumping unit's designation, "<kind>-<torque>[D|S]-<load>-<stroke>":
// the gearbox's peak torque rating in thousands of lbf in, the structure's
// polished rod load rating in hundreds of lbf and the longest stroke in
// inches.
#include <cctype>
#include <charconv>
#include <string>
#include <vector>

#include "oilfield_units.h"
#include "platform/guarded.h"
#include "tervolin/loading.h"

namespace tervolin {
namespace {

using loading::kMetresPerInch;
using loading::kNewtonMetresPerInchPound;
using loading::kNewtonsPerPound;

std::vector<std::string_view> Fields(std::string_view text) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '-') {
      out.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

// A positive decimal number filling the whole text.
bool Number(std::string_view text, double* value) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && end == text.data() + text.size() && *value > 0 && *value < 1e6;
}

bool IsAlpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

}  // namespace

Result<PumpingUnit> ParseUnitDesignation(std::string_view designation) try {
  std::string trimmed;
  for (char c : designation) {
    if (!std::isspace(static_cast<unsigned char>(c))) {
      trimmed += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  const auto bad = [&](std::string why) {
    return Status::InvalidArgument("unit designation \"" + std::string(designation) + "\": " + why);
  };
  const std::vector<std::string_view> f = Fields(trimmed);
  if (f.size() != 4) return bad("not four fields such as C-320D-256-100");
  PumpingUnit unit;
  unit.designation = trimmed;
  if (f[0] == "C" || f[0] == "B") {
    unit.kind = UnitKind::kConventional;
  } else if (f[0] == "M") {
    unit.kind = UnitKind::kPhasedCrank;
  } else if (f[0] == "A") {
    unit.kind = UnitKind::kAirBalanced;
  } else {
    return bad("the kind is not C, M, A or B");
  }
  // The torque field: a maker's letter may lead it (e.g. "P57D"), the
  // gearbox's reduction ("D" double, "S" single) may follow it.
  std::string_view torque = f[1];
  while (!torque.empty() && IsAlpha(torque.front())) torque.remove_prefix(1);
  while (!torque.empty() && IsAlpha(torque.back())) torque.remove_suffix(1);
  double torque_k = 0, load_h = 0, stroke_in = 0;
  if (!Number(torque, &torque_k)) return bad("the torque rating is not a number");
  if (!Number(f[2], &load_h)) return bad("the load rating is not a number");
  if (!Number(f[3], &stroke_in)) return bad("the stroke is not a number");
  unit.gearbox_rating_nm = torque_k * 1000 * kNewtonMetresPerInchPound;
  unit.structure_rating_n = load_h * 100 * kNewtonsPerPound;
  unit.stroke_m = stroke_in * kMetresPerInch;
  return unit;
} catch (...) {
  return CaughtStatus("loading");
}

}  // namespace tervolin
