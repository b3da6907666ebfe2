// Delimited text: the delimiter told from the header line, fields split
// with double quotes honoured, numbers and number lists read strictly.
#ifndef TERVOLIN_IMPORT_DELIMITED_H_
#define TERVOLIN_IMPORT_DELIMITED_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tervolin/status.h"

namespace tervolin::import {

struct DelimitedRow {
  size_t line = 0;  // 1-based line of the file
  std::vector<std::string> fields;
};

struct DelimitedText {
  char delimiter = ',';  // ' ': runs of blanks and tabs
  std::vector<std::string> header;  // empty when the file has none
  std::vector<DelimitedRow> rows;   // blank lines and '#' lines left out
  bool headerless = false;          // the first line was a row of numbers
};

// How long a line or a field may be (bytes).
struct DelimitedLimits {
  size_t max_line_bytes = size_t{1} << 20;
  size_t max_field_bytes = size_t{1} << 16;
};

// Fails with kInvalidArgument when the file holds no line, and with
// kResourceExhausted (naming the line and the cap) at a line or field
// past its cap. A UTF-8 byte order mark and '\r' line ends are taken. The
// delimiter is the one given ('\0': told from the first line, the one of
// ',' ';' '|' tab it holds most of outside quotes, else blanks when it has
// any). A first line of numbers only, or no_header, makes every line a row.
Result<DelimitedText> ReadDelimited(std::string_view text, const DelimitedLimits& limits = {},
                                    char delimiter = '\0', bool no_header = false);

// A whole field as a finite number (blanks around allowed).
std::optional<double> NumberOf(std::string_view field);
// A list of numbers inside one field, separated by any of ',' ';' blanks
// and tabs (a delimiter inside a field was quoted); nothing when any item
// is not a number.
std::optional<std::vector<double>> NumberListOf(std::string_view field);

}  // namespace tervolin::import

#endif  // TERVOLIN_IMPORT_DELIMITED_H_
