// QuoteLiteral.
#include "field/sql_literal.h"

namespace tervolin::app {

// Emits each single quote twice, so A'1 becomes 'A''1'; other bytes, including backslashes, are
// copied unchanged.
Result<std::string> QuoteLiteral(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) {
    return Status::InvalidArgument("a text holds a NUL character");
  }
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

}  // namespace tervolin::app
