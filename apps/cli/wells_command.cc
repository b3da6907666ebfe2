// tervolin wells import / wells list.
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>

#include "cli/commands.h"
#include "field/address_table.h"
#include "field/address_text.h"
#include "field/folder_settings.h"
#include "field/input_file.h"
#include "field/well_loading.h"
#include "field/wells_csv.h"
#include "field/whole_file.h"
#include "tervolin/database.h"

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

// Replaces each well's JingCS row, all wells or none.
Status StoreWells(Database& db, const std::vector<WellRow>& wells) {
  std::string insert = "INSERT INTO JingCS (JingM, RQ";
  std::string marks = "?, ?";
  for (const std::string& c : ParameterColumns()) insert += ", " + c, marks += ", ?";
  insert += ") VALUES (" + marks + ")";
  Status s = db.Execute("BEGIN");
  if (!s.ok()) return s;
  for (const WellRow& w : wells) {
    std::vector<std::string> values = {w.name, w.date};
    values.insert(values.end(), w.values.begin(), w.values.end());
    s = db.Execute("DELETE FROM JingCS WHERE JingM = ?", {w.name});
    if (s.ok()) s = db.Execute(insert, values);
    if (!s.ok()) {
      (void)db.Execute("ROLLBACK");  // the failure reported is the one above
      return Status::Database("well " + w.name + " (line " + std::to_string(w.line) +
                              "): " + s.message());
    }
  }
  // The wells' loading data beside, in the same transaction.
  std::vector<std::pair<std::string, std::map<std::string, std::string>>> loading;
  for (const WellRow& w : wells) loading.emplace_back(w.name, w.loading);
  s = StoreWellLoading(db, loading);
  if (!s.ok()) {
    (void)db.Execute("ROLLBACK");  // the failure reported is the one above
    return Status::Database("table WellLoading: " + s.message());
  }
  s = db.Execute("COMMIT");
  if (!s.ok()) (void)db.Execute("ROLLBACK");  // the commit's failure is the one reported
  return s;
}

}  // namespace

int RunWellsImport(const Console& console, const std::string& file) {
  Result<std::string> text = ReadWholeInput(file, kDefaultMaxFileBytes, "");
  if (!text.ok()) return console.Fail(text.status());
  Result<std::vector<WellRow>> wells = ParseWellsCsv(*text, file, Today());
  if (!wells.ok()) return console.Fail(wells.status().message() + "; nothing was imported");

  // The address table after the import: the file's wells replace entries
  // of the same name; an address another well holds is refused.
  std::vector<WellAddress> table = ReadAddressTable();
  std::map<std::string, const WellRow*> by_name;
  for (const WellRow& w : *wells) by_name[w.name] = &w;
  std::vector<WellAddress> merged;
  for (const WellAddress& entry : table) {
    if (by_name.count(entry.name)) continue;
    for (const WellRow& w : *wells) {
      if (w.address == entry.address) {
        return console.Fail(file + ":" + std::to_string(w.line) + ": the address " +
                            FormatAddress(w.address) + " of well " + w.name + " belongs to well " +
                            entry.name + " in GT.cfg; nothing was imported");
      }
    }
    merged.push_back(entry);
  }
  const size_t kept = merged.size();
  for (const WellRow& w : *wells) merged.push_back({w.name, w.address});
  if (merged.size() > 1024) {
    return console.Fail("GT.cfg would hold " + std::to_string(merged.size()) +
                        " wells, the library's table holds 1024; nothing was imported");
  }
  std::sort(merged.begin(), merged.end(),
            [](const WellAddress& a, const WellAddress& b) { return a.address < b.address; });

  Result<std::unique_ptr<Database>> db = OpenFolderDatabase();
  if (!db.ok()) return console.Fail(db.status().message() + "; nothing was imported");
  Status stored = StoreWells(**db, *wells);
  if (!stored.ok()) return console.Fail(stored.message() + "; nothing was imported");
  Status written = WriteFileAtomically("GT.cfg", AddressTableText(merged));
  if (!written.ok()) {
    return console.Fail(written.message() +
                        " (the parameters are in JingCS; run the import again)");
  }
  console.out << "imported " << wells->size() << " wells into JingCS and GT.cfg ("
              << table.size() - kept << " replaced); GT.cfg names " << merged.size() << " wells\n";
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
  Status written = WriteFileAtomically(output, WellsTemplate());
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
  std::map<std::string, std::string> params;
  for (const auto& row : rows->rows) {
    if (!row[0]) continue;
    auto num = [&](size_t i) { return row[i] ? *row[i] : std::string("-"); };
    params[*row[0]] = num(1) + " sections, pump at " + num(2) + " m, plunger " + num(3) + " mm";
  }
  const std::vector<WellAddress> table = ReadAddressTable();
  size_t width = 4;
  for (const WellAddress& w : table) width = std::max(width, w.name.size());
  console.out << "well" << std::string(width - 4 + 2, ' ') << "address      parameters\n";
  for (const WellAddress& w : table) {
    std::string address = FormatAddress(w.address);
    address.resize(std::max<size_t>(address.size(), 12), ' ');
    auto found = params.find(w.name);
    console.out << w.name << std::string(width - w.name.size() + 2, ' ') << address << " "
                << (found == params.end() ? "none in JingCS (cards are stored without analysis)"
                                          : found->second)
                << "\n";
  }
  for (const auto& [name, text] : params) {
    const bool addressed = std::any_of(table.begin(), table.end(),
                                       [&](const WellAddress& w) { return w.name == name; });
    if (!addressed) console.out << name << ": in JingCS, but no address in GT.cfg\n";
  }
  console.out << table.size() << " wells in GT.cfg\n";
  return kExitOk;
}

}  // namespace tervolin::app
