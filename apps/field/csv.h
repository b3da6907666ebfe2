// CSV: a small reader, and the one rule for writing a text cell. Fields separated by commas, a field may be quoted
// with double quotes ("" inside stands for one). Lines end with LF or
// CR LF; a UTF-8 byte-order mark at the start is skipped.
#ifndef TERVOLIN_APPS_FIELD_CSV_H_
#define TERVOLIN_APPS_FIELD_CSV_H_

#include <string>
#include <string_view>
#include <vector>

#include "tervolin/status.h"

namespace tervolin::app {

struct CsvRow {
  int line = 0;  // 1-based line where the row starts
  std::vector<std::string> fields;
};

// Every non-empty row; fails (kInvalidArgument, naming the line) on a
// quote that is never closed or text after a closing quote.
Result<std::vector<CsvRow>> ParseCsv(std::string_view text);

// text as a field that ParseCsv reads back as it is: quoted (with ""
// for a quote) when it holds a comma, quote or line end.
std::string CsvQuoted(const std::string& text);

// A text as one CSV cell, for every CSV the command and the viewer write: a
// text a spreadsheet would run as a formula (starting with = + - @, a tab
// or CR: a well named "=HYPERLINK(...)") is written after a ' as the text
// it is; a cell with a comma, quote or line end is quoted; bytes that are
// not UTF-8 are written as \xNN (EscapeInvalidUtf8), never raw.
std::string CsvCell(const std::string& text);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_FIELD_CSV_H_
