// tervolin wells import / add / template / list.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <ctime>
#include <filesystem>
#include <map>

#include "cli/commands.h"
#include "field/address_table.h"
#include "field/address_text.h"
#include "field/folder_settings.h"
#include "field/csv.h"
#include "field/well_marks.h"
#include "field/well_params.h"
#include "field/well_store.h"
#include "field/input_file.h"
#include "field/wells_csv.h"
#include "tervolin/database.h"
#include "tervolin/whole_file.h"

namespace tervolin::app {
namespace {

std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

// Stores the wells: their JingCS rows and marks, and GT.cfg's entries for
// the ones with a device address (the others need no GT.cfg line). from:
// names the source in messages. Nothing is written when a check fails.
int StoreWellRows(const Console& console, const std::vector<WellRow>& wells,
                  const std::string& from, const std::string& verb) {
  // The address table after the import: a well with an address replaces
  // the entry of its name; an address another well holds is refused.
  std::vector<WellAddress> table = ReadAddressTable();
  std::map<std::string, const WellRow*> by_name;
  for (const WellRow& w : wells) by_name[w.name] = &w;
  std::vector<WellAddress> merged;
  size_t addressed = 0;
  for (const WellRow& w : wells) addressed += w.address.has_value();
  for (const WellAddress& entry : table) {
    if (auto named = by_name.find(entry.name); named != by_name.end() && named->second->address) {
      continue;
    }
    for (const WellRow& w : wells) {
      if (w.address && *w.address == entry.address) {
        return console.Fail(from + (w.line > 0 ? ":" + std::to_string(w.line) : std::string()) +
                            ": the address " + FormatAddress(*w.address) + " of well " + w.name +
                            " belongs to well " + entry.name + " in GT.cfg; nothing was " + verb);
      }
    }
    merged.push_back(entry);
  }
  const size_t kept = merged.size();
  for (const WellRow& w : wells) {
    if (w.address) merged.push_back({w.name, *w.address});
  }
  // The library's table bounds the wells a terminal sends; wells that come
  // by import have no entry.
  if (merged.size() > 1024) {
    return console.Fail("GT.cfg would hold " + std::to_string(merged.size()) +
                        " wells with a device address, the library's table holds 1024 (wells "
                        "without AddrHigh and AddrLow need no entry); nothing was " + verb);
  }
  std::sort(merged.begin(), merged.end(),
            [](const WellAddress& a, const WellAddress& b) { return a.address < b.address; });

  Result<std::unique_ptr<Database>> db = OpenFolderDatabase();
  if (!db.ok()) return console.Fail(db.status().message() + "; nothing was " + verb);
  Status stored = StoreWells(**db, wells);
  if (!stored.ok()) return console.Fail(stored.message() + "; nothing was " + verb);
  if (addressed > 0) {
    Status written = WriteWholeFile("GT.cfg", AddressTableText(merged));
    if (!written.ok()) {
      return console.Fail(written.message() +
                          " (the parameters are in JingCS; run the same command again)");
    }
  }
  size_t assumed = 0;
  for (const WellRow& w : wells) assumed += !w.assumed.empty();
  if (verb == "imported") {
    console.out << "imported " << wells.size() << " wells into JingCS (" << addressed
                << " with a device address, " << table.size() - kept
                << " of GT.cfg replaced); GT.cfg names " << (addressed > 0 ? merged.size() : table.size())
                << " wells\n";
  }
  if (assumed > 0) {
    console.out << assumed << (assumed == 1 ? " well takes" : " wells take")
                << " defaults for the values not given, marked assumed (`tervolin wells list` "
                   "shows them)\n";
  }
  return kExitOk;
}

// "LEN:DIAM[,LEN:DIAM...]": metres and millimetres, 1 to 3 sections.
Result<std::vector<std::pair<double, double>>> ParseRodList(const std::string& text) {
  std::vector<std::pair<double, double>> rods;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    const std::string part = text.substr(at, end - at);
    const size_t colon = part.find(':');
    char* stop1 = nullptr;
    char* stop2 = nullptr;
    const double length = colon == std::string::npos ? 0 : std::strtod(part.c_str(), &stop1);
    const double diameter =
        colon == std::string::npos ? 0 : std::strtod(part.c_str() + colon + 1, &stop2);
    if (colon == std::string::npos || stop1 != part.c_str() + colon || *stop2 != '\0' ||
        !(length > 0) || !(diameter > 0)) {
      return Status::InvalidArgument("--rods: '" + part +
                                     "' is not LENGTH:DIAMETER (m and mm, e.g. 800:22)");
    }
    rods.emplace_back(length, diameter);
    at = end + 1;
  }
  if (rods.size() > 3) {
    return Status::InvalidArgument("--rods: a rod string has 1, 2 or 3 sections, not " +
                                   std::to_string(rods.size()));
  }
  return rods;
}

// A field of the one-row wells file wells add makes.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

}  // namespace

int RunWellsImport(const Console& console, const std::string& file) {
  Result<std::string> text = ReadWholeInput(file, kDefaultMaxFileBytes, "");
  if (!text.ok()) return console.Fail(text.status());
  Result<std::vector<WellRow>> wells = ParseWellsCsv(*text, file, Today());
  if (!wells.ok()) return console.Fail(wells.status().message() + "; nothing was imported");
  return StoreWellRows(console, *wells, file, "imported");
}

int RunWellsAdd(const Console& console, const WellsAddOptions& options) {
  Result<std::unique_ptr<Database>> db = OpenFolderDatabase();
  if (!db.ok()) return console.Fail(db.status());
  auto before = ReadJingRow(**db, options.name);
  if (!before.ok()) return console.Fail(before.status());
  Result<std::map<std::string, WellMarks>> marks = ReadWellMarks(**db);
  if (!marks.ok()) return console.Fail(marks.status());
  db->reset();
  const std::vector<std::string>& columns = ParameterColumns();
  std::map<std::string, std::string> value;  // what the row will give
  std::set<std::string> assumed;
  if (*before) {
    for (size_t i = 0; i < columns.size(); ++i) {
      if ((**before)[i]) value[columns[i]] = *(**before)[i];
    }
    if (auto m = marks->find(options.name); m != marks->end()) {
      assumed.insert(m->second.assumed.begin(), m->second.assumed.end());
    }
  }
  // What is given replaces what was there, and is no longer assumed.
  auto give = [&](const std::string& column, const std::string& text) {
    value[column] = text;
    assumed.erase(column);
  };
  auto number = [](double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return std::string(text);
  };
  if (!options.rods.empty()) {
    Result<std::vector<std::pair<double, double>>> rods = ParseRodList(options.rods);
    if (!rods.ok()) {
      console.Fail(rods.status());
      return kExitUsage;
    }
    give("gjs", std::to_string(rods->size()));
    double length = 0;
    for (size_t i = 0; i < 3; ++i) {
      const bool used = i < rods->size();
      give("Gcd" + std::to_string(i + 1), used ? number((*rods)[i].first) : "0");
      give("Gzj" + std::to_string(i + 1), used ? number((*rods)[i].second) : "0");
      if (used) length += (*rods)[i].first;
    }
    if (!options.pump_depth && assumed.count("Lp")) value["Lp"] = number(length);
  }
  if (options.pump_depth) give("Lp", number(*options.pump_depth));
  if (options.plunger_mm) give("Dp", number(*options.plunger_mm));
  if (options.tubing_mm) give("Dn", number(*options.tubing_mm));
  if (options.spm) give("n", number(*options.spm));
  if (options.stroke) give("sl", number(*options.stroke));
  // The assumed values that follow others are made again from them.
  for (const char* derived : {"H", "Gcd1", "Hd"}) {
    if (assumed.count(derived)) value.erase(derived);
  }
  if (assumed.count("Lp") && options.rods.empty() && !options.pump_depth) {
    // kept as it was assumed (a pump depth from the loads stays)
  } else if (assumed.count("Lp")) {
    value.erase("Lp");
  }

  std::string header = "JingM", row = CsvField(options.name);
  for (const std::string& c : columns) {
    auto v = value.find(c);
    if (v == value.end()) continue;
    header += "," + c;
    row += "," + CsvField(v->second);
  }
  std::optional<uint16_t> address;
  if (!options.address.empty()) {
    Result<uint16_t> given = ParseAddress(options.address);
    if (!given.ok()) {
      console.Fail("--address: " + given.status().message());
      return kExitUsage;
    }
    address = *given;
  } else {
    for (const WellAddress& w : ReadAddressTable()) {
      if (w.name == options.name) address = w.address;
    }
  }
  if (address) {
    header += ",AddrHigh,AddrLow";
    row += "," + std::to_string(*address >> 8) + "," + std::to_string(*address & 0xFF);
  }
  Result<std::vector<WellRow>> wells =
      ParseWellsCsv(header + "\n" + row + "\n", "well " + options.name, Today());
  if (!wells.ok()) {
    std::string why = wells.status().message();
    // "well W:2: column Dp: ..." reads as the well's value
    const std::string prefix = "well " + options.name + ":2: ";
    if (why.rfind(prefix, 0) == 0) why = "well " + options.name + ": " + why.substr(prefix.size());
    return console.Fail(why + "; nothing was changed");
  }
  WellRow& well = wells->front();
  well.line = 0;
  // An assumed value kept as it was stays assumed.
  for (const std::string& a : assumed) {
    if (value.count(a) &&
        std::find(well.assumed.begin(), well.assumed.end(), a) == well.assumed.end()) {
      well.assumed.push_back(a);
    }
  }
  std::vector<std::string> ordered;
  for (const std::string& c : columns) {
    if (std::find(well.assumed.begin(), well.assumed.end(), c) != well.assumed.end()) {
      ordered.push_back(c);
    }
  }
  well.assumed = std::move(ordered);
  const int code = StoreWellRows(console, *wells, "well " + options.name, "changed");
  if (code != kExitOk) return code;
  console.out << (*before ? "amended" : "added") << " well " << options.name
              << (address ? " (" + FormatAddress(*address) + ")" : std::string(" (no device address)"))
              << (well.assumed.empty() ? std::string("; every value given")
                                       : "; " + std::to_string(well.assumed.size()) +
                                             " values assumed")
              << "; `tervolin reanalyze` analyses its stored cards again\n";
  return kExitOk;
}

int RunWellsTemplate(const Console& console, const std::string& output) {
  if (output.empty() || output == "-") {
    console.out << WellsTemplate();
    return kExitOk;
  }
  std::error_code error;
  if (std::filesystem::exists(output, error)) {
    return console.Fail(output + " exists already; the template does not overwrite it");
  }
  Status written = WriteWholeFile(output, WellsTemplate());
  if (!written.ok()) return console.Fail(written);
  console.out << "wrote " << output << ": fill in a row per well, then `tervolin wells import "
              << output << "`\n";
  return kExitOk;
}

int RunWellsList(const Console& console) {
  Result<std::unique_ptr<Database>> db = OpenFolderDatabase();
  if (!db.ok()) return console.Fail(db.status());
  Result<QueryResult> rows =
      (*db)->Query("SELECT JingM, gjs, Lp, Dp, Gcd1, Gcd2, Gcd3 FROM JingCS ORDER BY JingM");
  if (!rows.ok()) return console.Fail("cannot read JingCS: " + rows.status().message());
  Result<std::map<std::string, WellMarks>> marks = ReadWellMarks(**db);
  if (!marks.ok()) return console.Fail(marks.status());
  std::map<std::string, JingParam> si;
  if (auto read = ReadWellParameters(**db); read.ok()) si = std::move(*read);
  // Every well either names: GT.cfg's with their addresses, JingCS's
  // without one (cards that come by import need none).
  std::map<std::string, std::string> params;
  for (const auto& row : rows->rows) {
    if (!row[0]) continue;
    auto num = [&](size_t i) { return row[i] ? *row[i] : std::string("-"); };
    std::string text = num(1) + " sections, pump at " + num(2) + " m, plunger " + num(3) + " mm";
    if (auto m = marks->find(*row[0]); m != marks->end() && !m->second.assumed.empty()) {
      auto p = si.find(*row[0]);
      text += "; " + AssumedText(m->second, p == si.end() ? JingParam{} : p->second);
    }
    params[*row[0]] = text;
  }
  std::map<std::string, std::string> addresses;
  for (const WellAddress& w : ReadAddressTable()) addresses[w.name] = FormatAddress(w.address);
  std::set<std::string> names;
  for (const auto& [name, text] : params) names.insert(name);
  for (const auto& [name, address] : addresses) names.insert(name);
  size_t width = 4;
  for (const std::string& name : names) width = std::max(width, name.size());
  console.out << "well" << std::string(width - 4 + 2, ' ') << "address      parameters\n";
  for (const std::string& name : names) {
    auto a = addresses.find(name);
    std::string address = a == addresses.end() ? std::string("-") : a->second;
    address.resize(std::max<size_t>(address.size(), 12), ' ');
    auto found = params.find(name);
    console.out << name << std::string(width - name.size() + 2, ' ') << address << " "
                << (found == params.end() ? "none in JingCS (cards are stored without analysis)"
                                          : found->second)
                << "\n";
  }
  console.out << names.size() << " wells, " << addresses.size() << " of them in GT.cfg\n";
  return kExitOk;
}

}  // namespace tervolin::app
