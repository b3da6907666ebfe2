/*
 * Cuts text into lines and the lines into fields, and reads fields as numbers. ReadDelimited goes
 * through the text once; the first line that is neither blank nor a '#' line settles the delimiter
 * and whether there is a header, and the later lines are split by that choice. A line over its cap
 * stops the reading before it is split. NumberOf is the strict test behind both the header
 * decision and NumberListOf.
 */
#include "delimited.h"

#include <charconv>
#include <cmath>

namespace tervolin::import {
namespace {

// The order settles ties: "a,b;c" holds one of each, and the comma stays.
constexpr char kDelimiters[] = {',', ';', '|', '\t'};

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::vector<std::string> Split(std::string_view line, char delimiter) {
  // Quotes are plain characters in this branch.
  if (delimiter == ' ') {
    // Runs of blanks and tabs part the fields; none at the ends.
    std::vector<std::string> fields;
    size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      size_t j = i;
      while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
      if (j > i) fields.emplace_back(line.substr(i, j - i));
      i = j;
    }
    return fields;
  }
  // Starting with one field keeps the empty ones: "a,," gives three.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      // A quote opens anywhere in a field, and an unclosed one runs to the end of the line, since
      // lines are cut before quotes are looked at.
      quoted = true;
    } else if (c == delimiter) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  for (std::string& f : fields) f = std::string(Trim(f));
  return fields;
}

size_t CountOutsideQuotes(std::string_view line, char c) {
  size_t count = 0;
  bool quoted = false;
  for (char x : line) {
    // A doubled quote flips the state twice and so leaves it unchanged.
    if (x == '"') quoted = !quoted;
    if (!quoted && x == c) ++count;
  }
  return count;
}

}  // namespace

Result<DelimitedText> ReadDelimited(std::string_view text, const DelimitedLimits& limits,
                                    char delimiter, bool no_header) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  DelimitedText out;
  bool first = true;
  size_t number = 0;
  auto field_cap = [&](const std::vector<std::string>& fields,
                       const std::string& where) -> Status {
    for (const std::string& field : fields) {
      if (field.size() > limits.max_field_bytes) {
        return Status::ResourceExhausted(where + " longer than the cap of " +
                                         std::to_string(limits.max_field_bytes) +
                                         " bytes a field may have (--max-field-bytes)");
      }
    }
    return Status::Ok();
  };
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack '\n'; npos + 1 would wrap to 0, remove nothing and loop for ever.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Blank and '#' lines count too, so that messages and rows carry the text's own line numbers.
    ++number;
    if (line.size() > limits.max_line_bytes) {
      return Status::ResourceExhausted("line " + std::to_string(number) + " is longer than the cap of " +
                                       std::to_string(limits.max_line_bytes) +
                                       " bytes a line may have (--max-line-bytes)");
    }
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    if (first) {
      first = false;
      out.delimiter = delimiter;
      if (delimiter == '\0') {
        size_t most = 0;
        out.delimiter = ',';
        for (char c : kDelimiters) {
          const size_t count = CountOutsideQuotes(line, c);
          if (count > most) most = count, out.delimiter = c;
        }
        if (most == 0 && trimmed.find(' ') != std::string_view::npos) out.delimiter = ' ';
      }
      std::vector<std::string> fields = Split(line, out.delimiter);
      bool numbers = true;
      // One field that is no number, an empty one included, makes the line a header unless
      // no_header is set: "1,,2" is one.
      for (const std::string& f : fields) numbers = numbers && NumberOf(f).has_value();
      if (!no_header && !numbers) {
        if (Status s = field_cap(fields, "the header has a name"); !s.ok()) return s;
        out.header = std::move(fields);
        continue;
      }
      out.headerless = true;
    }
    out.rows.push_back({number, Split(line, out.delimiter)});
    if (Status s = field_cap(out.rows.back().fields, "line " + std::to_string(number) +
                                                         " has a field");
        !s.ok()) {
      return s;
    }
  }
  // Still set when there were only blank or '#' lines; a header without rows is no failure here.
  if (first) return Status::InvalidArgument("no header line (the file is empty)");
  return out;
}

std::optional<double> NumberOf(std::string_view field) {
  field = Trim(field);
  if (!field.empty() && field.front() == '+') field.remove_prefix(1);
  if (field.empty()) return std::nullopt;
  double v = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), v);
  // from_chars reads a prefix, so "12kN" is caught by where it stopped; it also accepts "inf" and
  // "nan", which the last test turns away.
  if (error != std::errc() || end != field.data() + field.size() || !std::isfinite(v)) {
    return std::nullopt;
  }
  return v;
}

// Runs of separators count as one, and a field without items gives an empty list, not nothing. A
// comma separates here, so "1,5" is 1 and 5.
std::optional<std::vector<double>> NumberListOf(std::string_view field) {
  std::vector<double> out;
  auto separator = [](char c) { return c == ',' || c == ';' || c == ' ' || c == '\t'; };
  size_t i = 0;
  while (i < field.size()) {
    while (i < field.size() && separator(field[i])) ++i;
    size_t j = i;
    while (j < field.size() && !separator(field[j])) ++j;
    if (j > i) {
      std::optional<double> v = NumberOf(field.substr(i, j - i));
      if (!v) return std::nullopt;
      out.push_back(*v);
    }
    i = j;
  }
  return out;
}

}  // namespace tervolin::import
