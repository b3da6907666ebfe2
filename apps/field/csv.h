// A small CSV reader: fields separated by commas, a field may be quoted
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

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_FIELD_CSV_H_
