/*
 * Reads a moment from text in two passes: Cut turns it into numbers, their digit counts and the
 * separators before them, and ParseExportTime tells from these which number is the year and
 * whether a time of day is set off properly. Text that does not fit gives nothing.
 */
#include "export_time.h"

#include <vector>

#include "platform/calendar.h"

namespace tervolin::import {
namespace {

// Runs of digits and what separates them, up to a zone or fraction.
struct Pieces {
  std::vector<int> numbers;
  std::vector<size_t> widths;
  std::vector<char> before;  // the separator before each number ('\0' first)
};

std::optional<Pieces> Cut(std::string_view s) {
  Pieces p;
  char separator = '\0';
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      int v = 0;
      size_t w = 0;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        // Only six digits are added up, so a long run cannot overflow the int; the width counts
        // on, and more than four digits are refused below.
        if (w < 6) v = v * 10 + (s[i] - '0');
        ++w, ++i;
      }
      if (w > 4) return std::nullopt;
      p.numbers.push_back(v);
      p.widths.push_back(w);
      p.before.push_back(separator);
      separator = '\0';
      continue;
    }
    // A fraction of a second or a zone ends the time.
    if ((c == '.' && p.numbers.size() == 6) || c == 'Z' || c == 'z' ||
        (c == '+' && p.numbers.size() >= 5) || (c == '-' && p.numbers.size() >= 5)) {
      // A '-' this late is a zone's sign, as the date's own come earlier: "2024-03-05 10:20-03:00"
      // ends at 10:20.
      break;
    }
    if (c == ' ' || c == 'T' || c == 't') {
      if (separator != ' ') separator = ' ';
    } else if (c == '-' || c == '/' || c == '.' || c == ':') {
      separator = c;
    } else {
      return std::nullopt;
    }
    ++i;
  }
  return p;
}

}  // namespace

std::optional<TestTime> ParseExportTime(std::string_view text) {
  std::optional<Pieces> p = Cut(text);
  if (!p || (p->numbers.size() != 3 && p->numbers.size() != 5 && p->numbers.size() != 6)) {
    return std::nullopt;
  }
  const std::vector<int>& n = p->numbers;
  TestTime t;
  // Four digits in first place mean year first. Otherwise the year must be third and follow a '.',
  // so "05/03/2024", whose day and month are unclear, gives nothing.
  if (p->widths[0] == 4) {
    t.year = n[0], t.month = n[1], t.day = n[2];
  } else if (p->widths[2] == 4 && p->before[1] == '.') {
    t.day = n[0], t.month = n[1], t.year = n[2];
  } else {
    return std::nullopt;
  }
  if (n.size() >= 5) {
    if (p->before[3] != ' ' || p->before[4] != ':') return std::nullopt;
    t.hour = n[3], t.minute = n[4];
    if (n.size() == 6) t.second = n[5];
  }
  if (t.year < 2000 || t.year > 2099 ||
      !IsRealMoment(t.year, t.month, t.day, t.hour, t.minute, t.second)) {
    return std::nullopt;
  }
  return t;
}

}  // namespace tervolin::import
