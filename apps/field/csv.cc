// ParseCsv, CsvQuoted and CsvCell.
#include "field/csv.h"

#include "field/text_escape.h"

namespace tervolin::app {

// Reads CSV in one pass over the bytes and builds single cells for writing. In the reader, quoted,
// after_quote and any hold the state between bytes, while two lambdas close a field or a row. On
// the writing side CsvCell escapes bad bytes, guards formulas, then leaves the quoting to
// CsvQuoted.
Result<std::vector<CsvRow>> ParseCsv(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<CsvRow> rows;
  CsvRow row;
  std::string field;
  int line = 1;
  row.line = 1;
  bool quoted = false, after_quote = false, any = false;
  auto end_field = [&] {
    row.fields.push_back(std::move(field));
    field.clear();
    after_quote = false;
  };
  auto end_row = [&] {
    end_field();
    // any tells a line holding just "", kept as one empty field, from an empty line, which is
    // dropped.
    const bool blank = row.fields.size() == 1 && row.fields[0].empty() && !any;
    if (!blank) rows.push_back(std::move(row));
    row = CsvRow{};
    any = false;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          quoted = false;
          after_quote = true;
        }
      } else {
        if (c == '\n') ++line;
        field += c;
      }
      continue;
    }
    // Skipped ahead of the after_quote test, or a quoted field at the end of a CR LF line would be
    // an error.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (c == '\n') {
      end_row();
      // line has also counted the LFs inside quotes, so the row after a two-line field gets its
      // true number.
      row.line = ++line;
      continue;
    }
    if (c == ',') {
      end_field();
      any = true;
      continue;
    }
    if (after_quote) {
      return Status::InvalidArgument("line " + std::to_string(line) +
                                     ": text after a closing quote");
    }
    if (c == '"' && field.empty()) {
      quoted = true;
      any = true;
      continue;
    }
    field += c;
  }
  if (quoted) {
    return Status::InvalidArgument("line " + std::to_string(row.line) +
                                   ": a quote is never closed");
  }
  // A last row without a line end is still pending here; after a final LF nothing is.
  if (!field.empty() || !row.fields.empty() || any) end_row();
  return rows;
}

std::string CsvQuoted(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string CsvCell(const std::string& raw) {
  const std::string text = EscapeInvalidUtf8(raw);
  const bool formula =
      !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos;
  // The ' goes in before quoting: =A1,B1 becomes "'=A1,B1".
  return CsvQuoted(formula ? "'" + text : text);
}

}  // namespace tervolin::app
