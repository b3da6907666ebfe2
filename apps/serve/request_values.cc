// Percent-decoding, name and time checks, literals.
#include "serve/request_values.h"

#include <cstdio>
#include <ctime>

#include "field/sql_literal.h"
#include "tervolin/card_rules.h"

namespace tervolin::serve {
namespace {

// Turns the raw text of a request into checked values and writes values back out for links and
// SQL. SplitPath and ParseQuery cut the target first and decode the pieces with PercentDecode.
// ResolvePeriod builds on ParseCardTime and AddDays, and relies on padded times sorting as text in
// time order. Failures come back as an InvalidArgument status whose message names the problem. No
// state is kept between calls.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the UTF-8 sequence starting at s[i], or 0 when it is not a
// valid, shortest-form sequence of a scalar value.
size_t Utf8Length(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned c = b(i);
  if (c < 0x80) return 1;
  size_t n;
  unsigned cp;
  // The lead byte fixes the length. C0 and C1 are left out because they could only start overlong
  // two-byte forms, and F5 and above would pass U+10FFFF.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // Refuses overlong forms: E0 80 80 decodes to 0, which is below 0x800. Two-byte sequences need
  // no such test, as their lead byte has settled it.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
  // UTF-16 surrogates are not scalar values.
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
  if (cp >= 0x80 && cp < 0xA0) return 0;  // C1 controls
  return n;
}

}  // namespace

Result<std::string> PercentDecode(std::string_view text, bool plus_is_space) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // Both digits must lie inside the text, so "%4" at the end counts as broken.
      const int hi = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
      const int lo = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
      if (hi < 0 || lo < 0) return Status::InvalidArgument("a broken %-escape");
      c = static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (c == '+' && plus_is_space) {
      c = ' ';
    }
    // Tested after decoding, so it catches a raw NUL as well as %00.
    if (c == '\0') return Status::InvalidArgument("a NUL character");
    out += c;
  }
  return out;
}

// Works byte by byte, so a multi-byte character becomes several escapes (é gives %C3%A9). A blank
// becomes %20, never '+', and so decodes the same in a path and in a query.
std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

Result<std::vector<std::string>> SplitPath(std::string_view target) {
  const size_t query = target.find('?');
  std::string_view path = target.substr(0, query);
  if (path.empty() || path[0] != '/') return Status::InvalidArgument("the path must start with /");
  std::vector<std::string> segments;
  path.remove_prefix(1);
  // A trailing slash adds no segment, but a double one does: "/a//b" gives {"a", "", "b"}, and "/"
  // gives an empty list.
  while (!path.empty()) {
    const size_t slash = path.find('/');
    // Decoded only after the split, so an escaped slash stays inside its segment; a '+' stays a
    // plus here.
    Result<std::string> segment = PercentDecode(path.substr(0, slash), false);
    if (!segment.ok()) return Status::InvalidArgument("path: " + segment.status().message());
    segments.push_back(std::move(*segment));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return segments;
}

Result<std::map<std::string, std::string>> ParseQuery(std::string_view target) {
  std::map<std::string, std::string> values;
  const size_t mark = target.find('?');
  if (mark == std::string_view::npos) return values;
  std::string_view query = target.substr(mark + 1);
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const size_t eq = pair.find('=');
    Result<std::string> key = PercentDecode(pair.substr(0, eq), true);
    Result<std::string> value =
        PercentDecode(eq == std::string_view::npos ? "" : pair.substr(eq + 1), true);
    if (!key.ok()) return Status::InvalidArgument("query: " + key.status().message());
    if (!value.ok()) return Status::InvalidArgument("query: " + value.status().message());
    // Pairs without a key, as in "&&" or "=x", are dropped, though their escapes have been
    // checked.
    if (!key->empty()) values[*key] = std::move(*value);
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return values;
}

Result<Period> ResolvePeriod(const std::string& from, const std::string& to,
                             const std::string& latest) {
  Period period;
  if (!from.empty()) {
    Result<std::string> t = ParseCardTime(from, true, false);
    if (!t.ok()) return Status::InvalidArgument("from: " + t.status().message());
    period.from = *t;
  }
  if (!to.empty()) {
    Result<std::string> t = ParseCardTime(to, true, true);
    if (!t.ok()) return Status::InvalidArgument("to: " + t.status().message());
    period.to = *t;
  }
  if (period.to.empty()) {
    // From 2024-03-01 00:00:00 alone gives an end of 2024-03-08 00:00:00. With neither end, to
    // becomes latest and the next step counts back from it, so to must be settled first. An empty
    // latest passes through AddDays unchanged and leaves both ends empty.
    period.to = period.from.empty() ? latest : AddDays(period.from, kDefaultPeriodDays);
  }
  if (period.from.empty()) period.from = AddDays(period.to, -kDefaultPeriodDays);
  if (period.from > period.to) return Status::InvalidArgument("from lies after to");
  // Exactly kMaxPeriodDays is allowed. From 2024-01-01, a bare to date of 2024-01-31 passes, while
  // 2024-02-01 fails because it reads as 23:59:59 of that day.
  if (AddDays(period.from, kMaxPeriodDays) < period.to) {
    return Status::InvalidArgument("the period is longer than " + std::to_string(kMaxPeriodDays) +
                                   " days");
  }
  return period;
}

Status CheckWellName(std::string_view name) {
  if (name.empty()) return Status::InvalidArgument("the well name is empty");
  if (name.size() > kMaxWellNameBytes) return Status::InvalidArgument("the well name is too long");
  for (size_t i = 0; i < name.size();) {
    const size_t n = Utf8Length(name, i);
    if (n == 0) return Status::InvalidArgument("the well name is not UTF-8");
    // Only single bytes need this test; Utf8Length has already refused the C1 controls.
    if (n == 1 && (static_cast<unsigned char>(name[i]) < 0x20 || name[i] == 0x7F)) {
      return Status::InvalidArgument("the well name holds a control character");
    }
    i += n;
  }
  return Status::Ok();
}

// Without allow_date, end_of_day has no effect.
Result<std::string> ParseCardTime(std::string_view text, bool allow_date, bool end_of_day) {
  // The library's one rule, so the viewer refuses what the command does.
  return tervolin::ParseCardTime(text, !allow_date  ? TimeForm::kMoment
                                       : end_of_day ? TimeForm::kToEnd
                                                    : TimeForm::kFromStart);
}

std::string AddDays(const std::string& padded_time, int days) {
  std::tm t{};
  if (std::sscanf(padded_time.c_str(), "%d-%d-%d %d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday,
                  &t.tm_hour, &t.tm_min, &t.tm_sec) != 6) {
    // Text that does not hold all six numbers comes back as it was.
    return padded_time;
  }
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  // May leave the month's range, which timegm carries over: 2024-02-27 plus 7 is February 34, read
  // as March 5. Negative days work the same way.
  t.tm_mday += days;
  const time_t moment = timegm(&t);  // normalises the day; UTC has no gaps
  std::tm out{};
  gmtime_r(&moment, &out);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", out.tm_year + 1900,
                out.tm_mon + 1, out.tm_mday, out.tm_hour, out.tm_min, out.tm_sec);
  return text;
}

std::string UtcNow(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  gmtime_r(&now, &t);
  char text[64];
  // strftime gives 0 when the result does not fit the buffer, whose content is then undefined, so
  // an empty string is returned instead.
  return std::strftime(text, sizeof text, format, &t) > 0 ? text : "";
}

std::string SqlLiteral(std::string_view text) {
  // Callers have checked the text, so it holds no NUL and quoting succeeds.
  Result<std::string> literal = app::QuoteLiteral(text);
  // A failed quoting still yields a complete literal, so the statement around it keeps its form.
  return literal.ok() ? std::move(*literal) : std::string("''");
}

}  // namespace tervolin::serve
