// ParseWellsCsv: the wells file, checked whole before anything is written.
#include "field/wells_csv.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>

#include "field/csv.h"
#include "tervolin/gbk.h"

namespace tervolin::app {
namespace {

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

bool ParseNumber(const std::string& text, double* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
  if (text.find_first_of("xXnN") != std::string::npos) return false;  // hex, nan, inf
  *out = v;
  return true;
}

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// Why a well name cannot be used, or empty.
std::string NameProblem(const std::string& name) {
  if (name.empty()) return "the well name is empty";
  if (name.size() > 100) return "the well name is longer than 100 bytes";
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return "the well name holds a control character";
  }
  if (name.find(';') != std::string::npos) {
    return "the well name holds ';', which separates the fields of GT.cfg";
  }
  if (GbkToUtf8(Utf8ToGbk(name)) != name) {
    return "the well name holds a character that GBK, the library's code page, cannot hold";
  }
  return {};
}

}  // namespace

const std::vector<std::string>& ParameterColumns() {
  static const std::vector<std::string> columns = {
      "gjs", "Dp", "Dn", "Lp", "Pwh", "Tjkwd", "Smd",  "Tyqmd", "Yymd", "Bo",   "Rp",   "Vw", "Rs",
      "U1",  "Ug", "Hd", "H",  "Z",   "Gcd1",  "Gcd2", "Gcd3",  "Gzj1", "Gzj2", "Gzj3", "n",  "sl"};
  return columns;
}

Result<std::vector<WellRow>> ParseWellsCsv(std::string_view text, const std::string& file,
                                           const std::string& today) {
  Result<std::vector<CsvRow>> rows = ParseCsv(text);
  if (!rows.ok()) return Status::InvalidArgument(file + ":" + rows.status().message().substr(5));
  if (rows->empty()) return Status::InvalidArgument(file + ": no header line");

  // Header: every column known, each once; the required ones present.
  const CsvRow& header = rows->front();
  std::map<std::string, size_t> at;  // lower-case name -> field index
  std::vector<std::string> known = ParameterColumns();
  for (const char* extra : {"JingM", "RQ", "AddrHigh", "AddrLow"}) known.emplace_back(extra);
  for (size_t i = 0; i < header.fields.size(); ++i) {
    const std::string name = Trim(header.fields[i]);
    bool is_known = false;
    for (const std::string& k : known) is_known = is_known || Lower(k) == Lower(name);
    const std::string where =
        file + ":" + std::to_string(header.line) + ": column " + std::to_string(i + 1) + ": ";
    if (!is_known) return Status::InvalidArgument(where + "unknown column '" + name + "'");
    if (!at.emplace(Lower(name), i).second) {
      return Status::InvalidArgument(where + "column '" + name + "' appears twice");
    }
  }
  for (const std::string& k : known) {
    if (k != "RQ" && !at.count(Lower(k))) {
      return Status::InvalidArgument(file + ":" + std::to_string(header.line) +
                                     ": the header has no column " + k);
    }
  }

  std::vector<WellRow> wells;
  std::map<std::string, int> names;
  std::map<uint16_t, int> addresses;
  for (size_t r = 1; r < rows->size(); ++r) {
    const CsvRow& row = (*rows)[r];
    auto fail = [&](const std::string& column, const std::string& why) {
      return Status::InvalidArgument(file + ":" + std::to_string(row.line) + ": column " + column +
                                     ": " + why);
    };
    if (row.fields.size() != header.fields.size()) {
      return Status::InvalidArgument(
          file + ":" + std::to_string(row.line) + ": " + std::to_string(row.fields.size()) +
          " fields, the header has " + std::to_string(header.fields.size()));
    }
    auto field = [&](const std::string& column) { return Trim(row.fields[at.at(Lower(column))]); };
    WellRow well;
    well.line = row.line;
    well.name = field("JingM");
    if (std::string why = NameProblem(well.name); !why.empty()) return fail("JingM", why);
    if (names.count(well.name)) {
      return fail("JingM",
                  "well " + well.name + " is already on line " + std::to_string(names[well.name]));
    }
    well.date = at.count("rq") ? field("RQ") : today;
    if (well.date.empty()) well.date = today;

    unsigned bytes[2] = {0, 0};
    const char* address_columns[2] = {"AddrHigh", "AddrLow"};
    for (int b = 0; b < 2; ++b) {
      double v = 0;
      if (!ParseNumber(field(address_columns[b]), &v) || v != std::floor(v) || v < 0 || v > 255) {
        return fail(address_columns[b],
                    "'" + field(address_columns[b]) + "' is not a whole number from 0 to 255");
      }
      bytes[b] = static_cast<unsigned>(v);
    }
    well.address = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
    if (addresses.count(well.address)) {
      return fail("AddrLow", "the address " + std::to_string(bytes[0]) + ":" +
                                 std::to_string(bytes[1]) + " is already on line " +
                                 std::to_string(addresses[well.address]));
    }

    for (const std::string& column : ParameterColumns()) {
      const std::string value = field(column);
      double v = 0;
      if (!ParseNumber(value, &v)) return fail(column, "'" + value + "' is not a number");
      if (column == "gjs" && (v != std::floor(v) || v < 1 || v > 3)) {
        return fail(column, "'" + value + "': a rod string has 1, 2 or 3 sections");
      }
      if (v < 0) return fail(column, "'" + value + "' is negative");
      well.values.push_back(value);
    }
    names[well.name] = row.line;
    addresses[well.address] = row.line;
    wells.push_back(std::move(well));
  }
  if (wells.empty()) return Status::InvalidArgument(file + ": no wells after the header");
  return wells;
}

}  // namespace tervolin::app
