// ColumnIndex and the value conversions of the row codecs.
#include "storage/fetched_columns.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/ascii_case.h"

namespace tervolin {

std::optional<size_t> ColumnIndex(const std::vector<std::string>& columns, std::string_view prefix,
                                  std::string_view name) {
  const std::string wanted = std::string(prefix) + std::string(name);
  // The first match wins, so when a joined result repeats a column name, the leftmost one is read.
  for (size_t c = 0; c < columns.size(); ++c) {
    if (EqualsIgnoringAsciiCase(columns[c], wanted)) return c;
  }
  return std::nullopt;
}

// The pointer leads into row, so it is valid only while the row lives unchanged. A position past
// the row's end reads as NULL.
const std::string* TextAt(const std::vector<DbValue>& row, std::optional<size_t> at) {
  if (!at || *at >= row.size()) return nullptr;
  const DbValue& v = row[*at];
  return v.kind == DbValue::kNull ? nullptr : &v.bytes;
}

double NumberAt(const std::vector<DbValue>& row, std::optional<size_t> at) {
  return NumberOfText(TextAt(row, at));
}

double NumberOfText(const std::string* text) {
  if (text == nullptr) return 0;
  double value = 0;
  const char* first = text->data();
  const char* last = first + text->size();
  while (first < last && *first == ' ') ++first;
  // std::from_chars takes neither blanks nor a plus sign, hence the skipping. It stops at the
  // first character that doesn't fit: " +3.5m" gives 3.5. On failure or overflow value keeps its
  // 0.
  if (first < last && *first == '+') ++first;
  std::from_chars(first, last, value);
  return value;
}

std::optional<double> FigureAt(const std::vector<DbValue>& row, std::optional<size_t> at) {
  const std::string* text = TextAt(row, at);
  if (text == nullptr) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(text->c_str(), &end);
  // An unmoved end means nothing was converted. The finite test turns away "inf", "nan" and
  // overflows such as "1e999".
  if (end == text->c_str() || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace tervolin
