// A pump card as the columns of table PumpCard and back.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/guarded.h"
#include "tervolin/pump_card.h"

namespace tervolin {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// Writes the highest four bits first, always four digits with leading zeros, so 1000 becomes 03E8.
// ReadWord relies on that order and fixed width.
void AppendWord(uint16_t v, std::string* text) {
  for (int shift = 12; shift >= 0; shift -= 4) text->push_back(kDigits[(v >> shift) & 0xF]);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The 16-bit word at character offset i, or -1 for a character that is not
// an upper-case hex digit.
long ReadWord(const std::string& text, size_t i) {
  long v = 0;
  // Reads four characters without a bounds check, so the caller must make sure that i + 3 lies
  // inside the text.
  for (size_t j = i; j < i + 4; ++j) {
    const int d = HexDigit(text[j]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// Rounded to a whole number and clamped to lo..hi.
long Quantise(double v, long lo, long hi) {
  // The inner clamp comes before the rounding because lround has no defined result for a value too
  // large for long.
  return std::clamp(std::lround(std::clamp(v, double(lo), double(hi))), lo, hi);
}

}  // namespace

PumpCardRow PumpCardToRow(const PumpCardResult& result, std::string well_name,
                          std::string test_time) {
  PumpCardRow row;
  row.well_name = std::move(well_name);
  row.test_time = std::move(test_time);
  row.gross_stroke_m = result.gross_stroke_m;
  row.net_stroke_m = result.net_stroke_m;
  row.fillage = result.fillage;
  row.fluid_load_kn = result.fluid_load_n / 1000;
  row.displacement_m3_per_day = result.displacement_m3_per_day;
  row.condition = std::string(PumpConditionName(result.condition));
  row.confidence = result.confidence;
  row.point_count = static_cast<int>(result.points.size());
  row.points_hex.reserve(result.points.size() * 8);
  // Signed words in two's complement: -1234 N becomes -123 and is stored as FF85. Loads beyond
  // about 327 kN either way are held at the limit.
  for (const PumpCardPoint& p : result.points) {  // loads, hundredths of a kN
    AppendWord(static_cast<uint16_t>(Quantise(p.load_n / 10, -32768, 32767) & 0xFFFF),
               &row.points_hex);
  }
  // Positions follow after the last load, not interleaved with them, and are unsigned: a height
  // below zero is stored as 0 and one above 65.535 m as 65.535 m.
  for (const PumpCardPoint& p : result.points) {  // positions, mm
    AppendWord(static_cast<uint16_t>(Quantise(p.position_m * 1000, 0, 65535)), &row.points_hex);
  }
  return row;
}

Result<PumpCardResult> PumpCardFromRow(const PumpCardRow& row) try {
  if (row.point_count < 0) return Status::InvalidArgument("PointCount is negative");
  const size_t n = static_cast<size_t>(row.point_count);
  // Has to pass before ReadWord is called, since it keeps every offset below inside the text. A
  // card of no points needs an empty text.
  if (row.points_hex.size() != 8 * n) {
    return Status::InvalidArgument("p: " + std::to_string(row.points_hex.size()) +
                                   " characters for " + std::to_string(n) + " points (8 each)");
  }
  for (const auto& [v, name] :
       {std::pair{row.gross_stroke_m, "GrossStroke"}, std::pair{row.net_stroke_m, "NetStroke"},
        std::pair{row.fillage, "Fillage"}, std::pair{row.fluid_load_kn, "FluidLoad"},
        std::pair{row.displacement_m3_per_day, "Displacement"},
        std::pair{row.confidence, "Confidence"}}) {
    if (!std::isfinite(v)) return Status::InvalidArgument(std::string(name) + " is not finite");
  }
  Result<PumpCondition> condition = PumpConditionFromName(row.condition);
  if (!condition.ok()) return Status::InvalidArgument(condition.status().message());

  PumpCardResult out;
  out.gross_stroke_m = row.gross_stroke_m;
  out.net_stroke_m = row.net_stroke_m;
  out.fillage = row.fillage;
  out.fluid_load_n = row.fluid_load_kn * 1000;
  out.displacement_m3_per_day = row.displacement_m3_per_day;
  out.condition = *condition;
  out.confidence = row.confidence;
  out.points.resize(n);
  // Point k's load is word k and its position word n + k: with 3 points, point 1 is read at
  // offsets 4 and 16.
  for (size_t k = 0; k < n; ++k) {
    const long load = ReadWord(row.points_hex, 4 * k);
    const long position = ReadWord(row.points_hex, 4 * (n + k));
    if (load < 0 || position < 0) {
      return Status::InvalidArgument("p: a character is not an upper-case hex digit");
    }
    // Words from 8000 up are negative loads: FF85 is 65413, less 65536 gives -123, so -1230 N.
    // Rounding in PumpCardToRow costs up to 5 N of load and half a millimetre of position.
    out.points[k].load_n = static_cast<double>(load >= 32768 ? load - 65536 : load) * 10;
    out.points[k].position_m = static_cast<double>(position) / 1000;
  }
  return out;
} catch (...) {
  return CaughtStatus("pump card");
}

}  // namespace tervolin
