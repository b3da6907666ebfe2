// The record set's column lookup and value conversions.
#include "storage/row_source.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/ascii_case.h"
#include "platform/gbk.h"

namespace tervolin {
namespace {

// Platform-style number conversion: blanks around it allowed, nothing else.
bool ParseFloat(const std::string& text, float* value) {
  // b and e bound the half-open range still to be read; the blanks are cut by moving them, without
  // a copy.
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  // from_chars takes no leading plus, so it is stepped over here: "+2.5" reads as 2.5.
  if (b < e && text[b] == '+') ++b;
  if (b == e) return false;
  double d = 0;
  const char* first = text.data() + b;
  const char* last = text.data() + e;
  auto [ptr, ec] = std::from_chars(first, last, d, std::chars_format::general);
  // from_chars gives one code for both directions. strtod, which needs the terminated copy, tells
  // them apart: "1e-400" gives 0 and is accepted, "1e400" gives infinity and is refused.
  if (ec == std::errc::result_out_of_range) {
    // Too small for a double is 0; too large is an overflow.
    if (std::strtod(std::string(first, last).c_str(), nullptr) == 0) {
      *value = 0;
      return true;
    }
    return false;
  }
  // ptr short of last means trailing text, as in "12abc". from_chars also accepts "inf" and "nan",
  // which isfinite refuses.
  if (ec != std::errc() || ptr != last || !std::isfinite(d)) return false;
  // Checked before the cast, since converting a double beyond float's range is undefined.
  if (std::fabs(d) > std::numeric_limits<float>::max()) return false;
  *value = static_cast<float>(d);
  return true;
}

}  // namespace

// The result refers into row, so row must outlive it. Where names repeat, the first match wins; a
// column with a name but no value in row counts as missing.
const DbValue& ColumnValue(const std::vector<std::string>& columns,
                           const std::vector<DbValue>& row, const CString& column) {
  const std::string name = GbkToUtf8(column.str());
  for (size_t c = 0; c < columns.size() && c < row.size(); ++c) {
    if (EqualsIgnoringAsciiCase(columns[c], name)) return row[c];
  }
  throw DbError{kDbNoSuchColumn, name};
}

CString TextOfValue(const DbValue& v, const CString& column) {
  if (v.kind == DbValue::kNull) throw DbError{kDbNullValue, GbkToUtf8(column.str())};
  if (v.kind != DbValue::kText) throw DbError{kDbNoTextForm, GbkToUtf8(column.str())};
  return CString(Utf8ToGbk(v.bytes));
}

// Parses the bytes directly and not through TextOfValue, so a value of another kind raises
// kDbNotANumber here, not kDbNoTextForm.
float NumberOfValue(const DbValue& v, const CString& column) {
  if (v.kind == DbValue::kNull) throw DbError{kDbNullValue, GbkToUtf8(column.str())};
  float value = 0;
  if (v.kind != DbValue::kText || !ParseFloat(v.bytes, &value)) {
    throw DbError{kDbNotANumber, GbkToUtf8(column.str())};
  }
  return value;
}

}  // namespace tervolin
