// ParseWellsCsv: the wells file, checked whole before anything is written.
#include "field/wells_csv.h"

#include <cerrno>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "field/csv.h"
#include "field/well_loading.h"
#include "tervolin/gbk.h"
#include "tervolin/jing_param.h"
#include "tervolin/well_check.h"

namespace tervolin::app {
namespace {

// Reads the wells CSV into checked rows, all or nothing: one bad header, row or value gives an
// error and no rows. kColumns drives the template, the header check and the order of the values,
// so it must keep the field order of JingParam. ParseWellsCsv blanks comment lines, maps header
// names to columns through CanonicalName, then takes each row through its name, address, single
// values, rod lengths and CheckWellPlausible. Parameters are held twice: as text, which the caller
// gets, and as numbers, which serve the checks alone.
bool ParseNumber(const std::string& text, double* out) {
  if (text.empty()) return false;
  // strtod sets errno on a range error but does not clear it on success, so an older error would
  // refuse a good number.
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // A number followed by other text, such as 44mm, leaves end short of the terminator and is
  // refused.
  if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
  if (text.find_first_of("xXnN") != std::string::npos) return false;  // hex, nan, inf
  *out = v;
  return true;
}

// Whether text is well-formed UTF-8 (no overlong forms or surrogates).
bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t n = 0;
    unsigned value = 0, min = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (c >= 0xC2 && c <= 0xDF) n = 2, min = 0x80, value = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, min = 0x800, value = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, min = 0x10000, value = c & 0x07;
    else return false;
    if (i + n > text.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      const auto b = static_cast<unsigned char>(text[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      value = (value << 6) | (b & 0x3F);
    }
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// A column of the wells file: its unit in the table, what it is, and
// whether a row must give it (else its default). The values that make
// sense are the library's rule (CheckWellField).
struct Column {
  const char* name;
  const char* unit;  // "" for a plain number
  const char* meaning;
  const char* fallback;  // the default, said as the template says it
};

// In JingCS order after JingM and RQ; AddrHigh and AddrLow are checked on
// their own.
constexpr Column kColumns[] = {
    {"gjs", "", "rod sections, 1 to 3", "1"},
    {"Dp", "mm", "plunger diameter", "44"},
    {"Dn", "mm", "tubing inner diameter", "62"},
    {"Lp", "m", "pump depth", "the rod sections' length, else 1000"},
    {"Pwh", "MPa", "wellhead (tubing) pressure", "0.5"},
    {"Tjkwd", "", "kept, unused", "0"},
    {"Smd", "kg/m3", "water density", "1000"},
    {"Tyqmd", "kg/m3", "gas density", "0.8"},
    {"Yymd", "kg/m3", "oil density", "850"},
    {"Bo", "", "oil volume factor", "1.1"},
    {"Rp", "m3/m3", "producing gas-oil ratio", "30"},
    {"Vw", "m3/m3", "water per unit of oil volume", "0.5"},
    {"Rs", "m3/m3", "dissolved gas-oil ratio", "20"},
    {"U1", "millionths", "liquid viscosity", "20"},
    {"Ug", "millionths", "gas viscosity", "10"},
    {"Hd", "m", "intake head depth figure (submergence is Hd - (H - Lp))", "200"},
    {"H", "m", "tubing length / depth figure", "Lp"},
    {"Z", "", "gas deviation factor", "0.9"},
    {"Gcd1", "m", "rod section 1 length (from the surface)", "Lp less sections 2 and 3"},
    {"Gcd2", "m", "rod section 2 length (0 without)", "0"},
    {"Gcd3", "m", "rod section 3 length (0 without)", "0"},
    {"Gzj1", "mm", "rod section 1 diameter", "22"},
    {"Gzj2", "mm", "rod section 2 diameter (0 without)", "0"},
    {"Gzj3", "mm", "rod section 3 diameter (0 without)", "0"},
    {"n", "1/min", "stroke rate (a card's own rate wins)", "6"},
    {"sl", "m", "stroke length (a card's own stroke wins)", "3"},
};

// Lower case, without blanks, '_', '-' and '.'.
std::string Fold(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == ' ' || c == '_' || c == '-' || c == '.' || c == '\t') continue;
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

// The column a header name stands for: the name itself, or it with its
// unit as a suffix ("Dp_mm", "Lp (m)", "Pwh [MPa]"); "well" for JingM.
std::string CanonicalName(const std::string& header, const std::vector<std::string>& known,
                          const std::map<std::string, std::string>& units) {
  std::string name = Fold(header);
  for (char c : {'(', '['}) {
    const size_t cut = name.find(c);
    if (cut != std::string::npos) {
      // Fold has taken the blanks out, so "Lp (m)" is "lp(m)" here and gives the name lp and the
      // unit m. Without a closing bracket the unit runs to the end.
      const std::string unit = name.substr(cut + 1, name.find_first_of(")]", cut) - cut - 1);
      name = name.substr(0, cut);
      for (const std::string& k : known) {
        // The unit must be the column's own. "Pwh (kPa)" gives kpa against mpa, so the header goes
        // back as written and the caller reports an unknown column instead of reading values in
        // the wrong unit.
        if (Fold(k) == name && units.count(k) && Fold(units.at(k)) == unit) return k;
      }
      return header;
    }
  }
  if (name == "well" || name == "wellname") return "JingM";
  for (const std::string& k : known) {
    if (Fold(k) == name) return k;
    // A unit without brackets needs '_' or a blank straight after the name: Dp_mm passes, Dpmm
    // does not. The size test keeps header[k.size()] inside the text.
    if (units.count(k) && !units.at(k).empty() && Fold(k) + Fold(units.at(k)) == name &&
        header.size() > k.size() && (header[k.size()] == '_' || header[k.size()] == ' ')) {
      return k;
    }
  }
  return header;
}

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

// value into the field of column (a parameter column, in JingParam's order).
void SetTableValue(JingParam& w, const std::string& column, double value) {
  const std::vector<std::string>& columns = ParameterColumns();
  const size_t at = static_cast<size_t>(std::find(columns.begin(), columns.end(), column) -
                                        columns.begin());
  // gjs, column 0, is stored as an integer, and the floats are counted from Dp, column 1: Lp,
  // column 3, goes two floats after Dp. A name that is not a column sets nothing.
  if (at == 0) {
    w.gjs = static_cast<int32_t>(value);
  } else if (at < columns.size()) {
    (&w.Dp)[at - 1] = static_cast<float>(value);
  }
}

// The rows of the file, the header first: comment lines (the template's)
// and blank ones left out, the line numbers kept.
Result<std::vector<CsvRow>> WellsFileRows(std::string_view text, const std::string& file) {
  std::string clean(text);
  for (size_t at = 0; at < clean.size();) {
    size_t end = clean.find('\n', at);
    if (end == std::string::npos) end = clean.size();
    size_t first = at;
    if (at == 0 && clean.compare(0, 3, "\xEF\xBB\xBF") == 0) first = 3;
    if (first < end && clean[first] == '#') {
      for (size_t i = first; i < end; ++i) {
        if (clean[i] != '\r') clean[i] = ' ';
      }
    }
    at = end + 1;
  }
  Result<std::vector<CsvRow>> rows = ParseCsv(clean);
  if (!rows.ok()) return Status::InvalidArgument(file + ":" + rows.status().message().substr(5));
  // Blanked comments parse as rows of one blank field.
  std::vector<CsvRow> kept;
  for (CsvRow& r : *rows) {
    if (r.fields.size() == 1 && Trim(r.fields[0]).empty()) continue;
    kept.push_back(std::move(r));
  }
  if (kept.empty()) return Status::InvalidArgument(file + ": no header line");
  return kept;
}

// The field of each column the header names: every column known, each
// once, the well's name among them and the address as both bytes or
// neither (a well that no terminal sends needs none).
Result<std::map<std::string, size_t>> HeaderColumns(const CsvRow& header,
                                                    const std::string& file) {
  std::vector<std::string> known = {"JingM", "RQ", "AddrHigh", "AddrLow"};
  std::map<std::string, std::string> units;
  for (const Column& k : kColumns) known.emplace_back(k.name), units[k.name] = k.unit;
  for (const LoadingColumn& c : LoadingColumns()) known.emplace_back(c.name), units[c.name] = c.unit;
  std::map<std::string, size_t> at;
  for (size_t i = 0; i < header.fields.size(); ++i) {
    const std::string raw = Trim(header.fields[i]);
    const std::string name = CanonicalName(raw, known, units);
    const bool is_known = std::find(known.begin(), known.end(), name) != known.end();
    const std::string where =
        file + ":" + std::to_string(header.line) + ": column " + std::to_string(i + 1) + ": ";
    if (!is_known) {
      return Status::InvalidArgument(where + "unknown column '" + raw +
                                     "' (`tervolin wells template` lists the columns)");
    }
    if (!at.emplace(name, i).second) {
      return Status::InvalidArgument(where + "column '" + raw + "' appears twice");
    }
  }
  if (!at.count("JingM")) {
    return Status::InvalidArgument(file + ":" + std::to_string(header.line) +
                                   ": the header has no column JingM (the well name; \"well\" too)");
  }
  if (at.count("AddrHigh") != at.count("AddrLow")) {
    return Status::InvalidArgument(
        file + ":" + std::to_string(header.line) + ": the header has " +
        (at.count("AddrHigh") ? "AddrHigh but no AddrLow" : "AddrLow but no AddrHigh") +
        "; a device address takes both bytes");
  }
  return at;
}

// A row of the wells file: its fields by column name, and its failures
// named by file and line.
class RowFields {
 public:
  RowFields(const std::string& file, const CsvRow& row, const std::map<std::string, size_t>& at)
      : file_(file), row_(row), at_(at) {}

  int line() const { return row_.line; }
  bool Has(const std::string& column) const { return at_.count(column) > 0; }
  // The column's text, trimmed; empty when the header has no such column.
  std::string Field(const std::string& column) const {
    auto it = at_.find(column);
    return it == at_.end() ? std::string() : Trim(row_.fields[it->second]);
  }
  // Whether the column gives a number, and it in *out.
  bool GivenNumber(const char* column, double* out) const {
    return !Field(column).empty() && ParseNumber(Field(column), out);
  }
  // "FILE:LINE: column NAME: why"
  Status Fail(const std::string& column, const std::string& why) const {
    return Status::InvalidArgument(file_ + ":" + std::to_string(row_.line) + ": column " + column +
                                   ": " + why);
  }
  // "FILE:LINE: well NAME: why"
  Status FailWell(const std::string& well, const std::string& why) const {
    return Status::InvalidArgument(file_ + ":" + std::to_string(row_.line) + ": well " + well +
                                   ": " + why);
  }

 private:
  const std::string& file_;
  const CsvRow& row_;
  const std::map<std::string, size_t>& at_;
};

// The device address of the row, when it gives one; one no other row has.
Status ReadAddress(const RowFields& row, const std::map<uint16_t, int>& addresses,
                   WellRow* well) {
  if (row.Field("AddrHigh").empty() && row.Field("AddrLow").empty()) return Status::Ok();
  unsigned bytes[2] = {0, 0};
  const char* address_columns[2] = {"AddrHigh", "AddrLow"};
  for (int b = 0; b < 2; ++b) {
    const std::string text = row.Field(address_columns[b]);
    double v = 0;
    if (!ParseNumber(text, &v) || v != std::floor(v) || v < 0 || v > 255) {
      return row.Fail(address_columns[b], "'" + text + "' is not a whole number from 0 to 255");
    }
    bytes[b] = static_cast<unsigned>(v);
  }
  well->address = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
  if (auto other = addresses.find(*well->address); other != addresses.end()) {
    return row.Fail("AddrLow", "the address " + std::to_string(bytes[0]) + ":" +
                                   std::to_string(bytes[1]) + " is already on line " +
                                   std::to_string(other->second));
  }
  return Status::Ok();
}

// The parameter columns' values, a default for each one left out (named
// in the row's assumed, save those a string does not use); well->values
// gets their texts.
Result<std::map<std::string, double>> ReadParameters(const RowFields& row, WellRow* well) {
  // The defaults that hang on other columns: the pump where the rods
  // end, the first section the rest of the way, the tubing to the pump.
  double lp = 0, g2 = 0, g3 = 0, g1 = 0;
  const bool has_g1 = row.GivenNumber("Gcd1", &g1);
  row.GivenNumber("Gcd2", &g2);
  row.GivenNumber("Gcd3", &g3);
  if (!row.GivenNumber("Lp", &lp)) lp = has_g1 ? g1 + g2 + g3 : 1000;
  std::map<std::string, double> value;
  for (const Column& k : kColumns) {
    std::string text = row.Field(k.name);
    if (text.empty() && k.fallback) {
      const std::string name = k.name;
      if (name == "Lp" || name == "H") {
        text = Number(lp);
      } else if (name == "Gcd1") {
        text = Number(lp - g2 - g3);
      } else {
        text = k.fallback;
      }
      // Sections the string does not use and the unused value are not
      // assumptions about the well.
      const bool unused =
          name == "Tjkwd" ||
          ((name.rfind("Gcd", 0) == 0 || name.rfind("Gzj", 0) == 0) && name[3] > '1');
      if (!unused) well->assumed.push_back(name);
    }
    double v = 0;
    if (!ParseNumber(text, &v)) return row.Fail(k.name, "'" + text + "' is not a number");
    if (std::string(k.name) == "gjs" && (v != std::floor(v) || v < 1 || v > 3)) {
      return row.Fail(k.name, "'" + text + "': a rod string has 1, 2 or 3 sections");
    }
    if (v < 0) return row.Fail(k.name, "'" + text + "' is negative");
    value[k.name] = v;
    well->values.push_back(text);
  }
  return value;
}

// Each value where a well's can be, by the library's rule (the one Well()
// and the analysis apply); a section the string does not use may be 0.
// The rod sections reach the pump.
Status CheckParameters(const RowFields& row, std::map<std::string, double>& value,
                       const std::string& well) {
  const int sections = static_cast<int>(value["gjs"]);
  JingParam raw;
  for (const Column& k : kColumns) {
    const std::string name = k.name;
    const bool unused_section =
        (name.size() == 4 && (name.rfind("Gcd", 0) == 0 || name.rfind("Gzj", 0) == 0) &&
         name[3] - '0' > sections);
    if (!unused_section) {
      if (Status s = CheckWellField(name, value[name], WellUnits::kTable); !s.ok()) {
        return row.Fail(name, s.message());
      }
    }
    SetTableValue(raw, name, value[name]);
  }
  double rods = 0;
  for (int i = 1; i <= sections; ++i) rods += value["Gcd" + std::to_string(i)];
  if (std::fabs(rods - value["Lp"]) > 0.01 * value["Lp"]) {
    return row.Fail("Gcd1", "the rod sections add up to " + Number(rods) +
                                " m, but the pump is at Lp " + Number(value["Lp"]) +
                                " m (they must reach it, within 1 %)");
  }
  if (Status s = CheckWellPlausible(raw, WellUnits::kTable); !s.ok()) {
    return row.FailWell(well, s.message());
  }
  return Status::Ok();
}

// The loading columns the row gives, checked.
Status ReadLoading(const RowFields& row, WellRow* well) {
  for (const LoadingColumn& c : LoadingColumns()) {
    if (row.Has(c.name) && !row.Field(c.name).empty()) well->loading[c.name] = row.Field(c.name);
  }
  if (well->loading.empty()) return Status::Ok();
  if (Result<LoadingWellText> t = LoadingTextOf(well->loading); !t.ok()) {
    return row.FailWell(well->name, t.status().message());
  }
  return Status::Ok();
}

// One well of the file: a name and address no earlier row has, its
// parameters (defaults where left out) and loading data.
Result<WellRow> ReadWellRow(const RowFields& row, const std::string& today,
                            const std::map<std::string, int>& names,
                            const std::map<uint16_t, int>& addresses) {
  WellRow well;
  well.line = row.line();
  well.name = row.Field("JingM");
  if (std::string why = WellNameProblem(well.name); !why.empty()) return row.Fail("JingM", why);
  if (auto other = names.find(well.name); other != names.end()) {
    return row.Fail("JingM",
                    "well " + well.name + " is already on line " + std::to_string(other->second));
  }
  well.date = row.Field("RQ");
  if (well.date.empty()) well.date = today;
  if (Status s = ReadAddress(row, addresses, &well); !s.ok()) return s;
  Result<std::map<std::string, double>> value = ReadParameters(row, &well);
  if (!value.ok()) return value.status();
  if (Status s = CheckParameters(row, *value, well.name); !s.ok()) return s;
  if (Status s = ReadLoading(row, &well); !s.ok()) return s;
  return well;
}

}  // namespace

const std::vector<std::string>& ParameterColumns() {
  // The list is built once, on the first call, so the reference handed out stays valid while the
  // program runs.
  static const std::vector<std::string> columns = [] {
    std::vector<std::string> c;
    for (const Column& k : kColumns) c.push_back(k.name);
    return c;
  }();
  return columns;
}

std::string WellsTemplate() {
  std::string out =
      "# The wells of a field, one row each, for `tervolin wells import` (UTF-8; lines that\n"
      "# start with # are comments). Units are the table's; a column may also be named with\n"
      "# its unit (Dp_mm, Lp_m, \"Pwh (MPa)\"). Columns marked \"default\" may be left out.\n"
      "# JingM: well name (required; \"well\" too)\n"
      "# RQ: date of the parameters, yyyy-mm-dd (default: the day of the import)\n"
      "# AddrHigh, AddrLow: the terminal's device address bytes, 0-255 (leave both out or\n"
      "#   empty for a well whose cards come by `tervolin import`: it gets no GT.cfg line)\n"
      "# A value left out or empty takes its default, and the well is marked as assumed\n"
      "# in it until it is given (`tervolin wells list` shows what was assumed).\n";
  for (const Column& k : kColumns) {
    out += std::string("# ") + k.name + ": " + k.meaning;
    if (*k.unit) out += std::string(", ") + k.unit;
    out += std::string(" (default ") + k.fallback + ")";
    out += "\n";
  }
  out += LoadingColumnsTemplate();
  out += "JingM,RQ,AddrHigh,AddrLow";
  for (const Column& k : kColumns) out += std::string(",") + k.name;
  for (const LoadingColumn& c : LoadingColumns()) out += std::string(",") + c.name;
  out += "\nW-1,2026-11-01,9,1,2,44,62,1500,0.5,0,1030,0.8,850,1.1,30,1.5,20,20,10,400,1500,0.9,"
         "700,800,0,25,22,0,6,3";
  // The loading columns of the sample: grades, casing pressure, a
  // catalogued unit with its counterbalance; the rest left empty.
  for (const LoadingColumn& c : LoadingColumns()) {
    const std::string name = c.name;
    out += ",";
    if (name == "RodGrades") out += "D/D";
    if (name == "Pcasing") out += "0.3";
    if (name == "Unit") out += "C-114D-133-54";
    if (name == "CbMoment") out += "40";
  }
  out += "\n";
  return out;
}

Result<std::vector<WellRow>> ParseWellsCsv(std::string_view text, const std::string& file,
                                           const std::string& today) {
  Result<std::vector<CsvRow>> rows = WellsFileRows(text, file);
  if (!rows.ok()) return rows.status();
  const CsvRow& header = rows->front();
  Result<std::map<std::string, size_t>> at = HeaderColumns(header, file);
  if (!at.ok()) return at.status();
  std::vector<WellRow> wells;
  std::map<std::string, int> names;
  std::map<uint16_t, int> addresses;
  for (size_t r = 1; r < rows->size(); ++r) {
    const CsvRow& row = (*rows)[r];
    if (row.fields.size() != header.fields.size()) {
      return Status::InvalidArgument(
          file + ":" + std::to_string(row.line) + ": " + std::to_string(row.fields.size()) +
          " fields, the header has " + std::to_string(header.fields.size()));
    }
    Result<WellRow> well = ReadWellRow(RowFields(file, row, *at), today, names, addresses);
    if (!well.ok()) return well.status();
    names[well->name] = row.line;
    if (well->address) addresses[*well->address] = row.line;
    wells.push_back(std::move(*well));
  }
  if (wells.empty()) return Status::InvalidArgument(file + ": no wells after the header");
  return wells;
}

std::string WellNameProblem(const std::string& name) {
  if (name.empty()) return "the well name is empty";
  if (name.size() > 100) return "the well name is longer than 100 bytes";
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return "the well name holds a control character";
  }
  if (name.find(';') != std::string::npos) {
    return "the well name holds ';', which separates the fields of GT.cfg";
  }
  if (!IsUtf8(name)) return "the well name is not valid UTF-8 text";
  if (GbkToUtf8(Utf8ToGbk(name)) != name) {
    return "the well name holds a character that GBK, the library's code page, cannot hold";
  }
  return {};
}

}  // namespace tervolin::app
