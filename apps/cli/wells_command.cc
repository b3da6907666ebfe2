// tervolin wells import / add / template / list.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <filesystem>
#include <map>

#include "cli/commands.h"
#include "cli/option_list.h"
#include "cli/local_date.h"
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
  for (const std::string& part : OptionItems(text)) {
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
  }
  if (rods.size() > 3) {
    return Status::InvalidArgument("--rods: a rod string has 1, 2 or 3 sections, not " +
                                   std::to_string(rods.size()));
  }
  return rods;
}

// A well's JingCS values by column, and the ones marked assumed.
struct WellValues {
  bool existed = false;  // a row of the well was there before
  std::map<std::string, std::string> value;
  std::set<std::string> assumed;
};

// The well's values as they are stored; none for a new well.
Result<WellValues> StoredValues(const std::string& name) {
  Result<std::unique_ptr<Database>> db = OpenFolderDatabase();
  if (!db.ok()) return db.status();
  auto before = ReadJingRow(**db, name);
  if (!before.ok()) return before.status();
  Result<std::map<std::string, WellMarks>> marks = ReadWellMarks(**db);
  if (!marks.ok()) return marks.status();
  WellValues well;
  if (!*before) return well;
  well.existed = true;
  const std::vector<std::string>& columns = ParameterColumns();
  for (size_t i = 0; i < columns.size(); ++i) {
    if ((**before)[i]) well.value[columns[i]] = *(**before)[i];
  }
  if (auto m = marks->find(name); m != marks->end()) {
    well.assumed.insert(m->second.assumed.begin(), m->second.assumed.end());
  }
  return well;
}

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

// What the options give replaces what was there, and is no longer
// assumed; the assumed values that follow others are left to be made
// again from them. Fails on a --rods that is no rod string.
Status GiveOptions(const WellsAddOptions& options, WellValues* well) {
  auto give = [well](const std::string& column, const std::string& text) {
    well->value[column] = text;
    well->assumed.erase(column);
  };
  if (!options.rods.empty()) {
    Result<std::vector<std::pair<double, double>>> rods = ParseRodList(options.rods);
    if (!rods.ok()) return rods.status();
    give("gjs", std::to_string(rods->size()));
    for (size_t i = 0; i < 3; ++i) {
      const bool used = i < rods->size();
      give("Gcd" + std::to_string(i + 1), used ? Number((*rods)[i].first) : "0");
      give("Gzj" + std::to_string(i + 1), used ? Number((*rods)[i].second) : "0");
    }
  }
  if (options.pump_depth) give("Lp", Number(*options.pump_depth));
  if (options.plunger_mm) give("Dp", Number(*options.plunger_mm));
  if (options.tubing_mm) give("Dn", Number(*options.tubing_mm));
  if (options.spm) give("n", Number(*options.spm));
  if (options.stroke) give("sl", Number(*options.stroke));
  for (const char* derived : {"H", "Gcd1", "Hd"}) {
    if (well->assumed.count(derived)) well->value.erase(derived);
  }
  // An assumed pump depth is made again where new rods end; else it stays
  // as it was assumed (a pump depth from the loads is kept).
  if (!options.rods.empty() && well->assumed.count("Lp")) well->value.erase("Lp");
  return Status::Ok();
}

// The well's device address: --address, else the one GT.cfg gives it;
// none for a well no terminal sends.
Result<std::optional<uint16_t>> AddressToStore(const WellsAddOptions& options) {
  if (!options.address.empty()) {
    Result<uint16_t> given = ParseAddress(options.address);
    if (!given.ok()) return Status::InvalidArgument("--address: " + given.status().message());
    return std::optional<uint16_t>(*given);
  }
  std::optional<uint16_t> address;
  for (const WellAddress& w : ReadAddressTable()) {
    if (w.name == options.name) address = w.address;
  }
  return address;
}

// The well as a row of the wells file, read and checked as an imported
// one is; an assumed value kept as it was stays assumed.
Result<WellRow> CheckedWellRow(const std::string& name, const WellValues& well,
                               std::optional<uint16_t> address) {
  const std::vector<std::string>& columns = ParameterColumns();
  std::string header = "JingM", row = CsvQuoted(name);
  for (const std::string& c : columns) {
    auto v = well.value.find(c);
    if (v == well.value.end()) continue;
    header += "," + c;
    row += "," + CsvQuoted(v->second);
  }
  if (address) {
    header += ",AddrHigh,AddrLow";
    row += "," + std::to_string(*address >> 8) + "," + std::to_string(*address & 0xFF);
  }
  Result<std::vector<WellRow>> wells =
      ParseWellsCsv(header + "\n" + row + "\n", "well " + name, LocalDate());
  if (!wells.ok()) {
    std::string why = wells.status().message();
    // "well W:2: column Dp: ..." reads as the well's value
    const std::string prefix = "well " + name + ":2: ";
    if (why.rfind(prefix, 0) == 0) why = "well " + name + ": " + why.substr(prefix.size());
    return Status::InvalidArgument(why);
  }
  WellRow checked = std::move(wells->front());
  checked.line = 0;
  std::vector<std::string> assumed;
  for (const std::string& c : columns) {
    const bool kept = well.assumed.count(c) && well.value.count(c);
    if (kept || std::find(checked.assumed.begin(), checked.assumed.end(), c) !=
                    checked.assumed.end()) {
      assumed.push_back(c);
    }
  }
  checked.assumed = std::move(assumed);
  return checked;
}

}  // namespace

int RunWellsImport(const Console& console, const std::string& file) {
  Result<std::string> text = ReadWholeInput(file, kDefaultMaxFileBytes, "");
  if (!text.ok()) return console.Fail(text.status());
  Result<std::vector<WellRow>> wells = ParseWellsCsv(*text, file, LocalDate());
  if (!wells.ok()) return console.Fail(wells.status().message() + "; nothing was imported");
  return StoreWellRows(console, *wells, file, "imported");
}

int RunWellsAdd(const Console& console, const WellsAddOptions& options) {
  Result<WellValues> well = StoredValues(options.name);
  if (!well.ok()) return console.Fail(well.status());
  // What the command line gets wrong is its own exit.
  if (Status given = GiveOptions(options, &*well); !given.ok()) {
    console.Fail(given);
    return kExitUsage;
  }
  Result<std::optional<uint16_t>> address = AddressToStore(options);
  if (!address.ok()) {
    console.Fail(address.status());
    return kExitUsage;
  }
  Result<WellRow> row = CheckedWellRow(options.name, *well, *address);
  if (!row.ok()) return console.Fail(row.status().message() + "; nothing was changed");
  const int code = StoreWellRows(console, {*row}, "well " + options.name, "changed");
  if (code != kExitOk) return code;
  console.out << (well->existed ? "amended" : "added") << " well " << options.name
              << (*address ? " (" + FormatAddress(**address) + ")"
                           : std::string(" (no device address)"))
              << (row->assumed.empty()
                      ? std::string("; every value given")
                      : "; " + std::to_string(row->assumed.size()) + " values assumed")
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
