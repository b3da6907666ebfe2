// StoreWells and ReadJingRow: JingCS and TervolinWell in one transaction.
#include "field/well_store.h"

#include <cstdlib>
#include <map>

#include "field/well_loading.h"
#include "field/well_marks.h"

namespace tervolin::app {
namespace {

// Whether a well's JingCS row holds other values than these (or none).
bool Differs(const std::optional<std::vector<std::optional<std::string>>>& before,
             const std::vector<std::string>& values) {
  if (!before) return false;  // a new well: its cards had no parameters to differ from
  for (size_t i = 0; i < values.size(); ++i) {
    const auto& was = (*before)[i];
    if (!was) return true;
    char* end = nullptr;
    const double a = std::strtod(was->c_str(), &end);
    if (*end != '\0' ||
        static_cast<float>(a) != static_cast<float>(std::strtod(values[i].c_str(), nullptr))) {
      return true;
    }
  }
  return false;
}

std::string ColumnList() {
  std::string list;
  for (const std::string& c : ParameterColumns()) list += ", " + c;
  return list;
}

}  // namespace

// A well's JingCS row as the table holds it (table units), or none.
Result<std::optional<std::vector<std::optional<std::string>>>> ReadJingRow(
    Database& db, const std::string& name) {
  Result<QueryResult> rows =
      db.Query("SELECT RQ" + ColumnList() + " FROM JingCS WHERE JingM = ?", {name});
  if (!rows.ok()) return Status::Database("cannot read JingCS: " + rows.status().message());
  if (rows->rows.empty()) return std::optional<std::vector<std::optional<std::string>>>();
  std::vector<std::optional<std::string>> row(rows->rows[0].begin() + 1, rows->rows[0].end());
  return std::optional<std::vector<std::optional<std::string>>>(std::move(row));
}

// Replaces each well's JingCS row and its marks, all wells or none. A
// well whose values change is marked stale: reanalyze takes its cards.
Status StoreWells(Database& db, const std::vector<WellRow>& wells) {
  std::string insert = "INSERT INTO JingCS (JingM, RQ";
  std::string marks = "?, ?";
  for (const std::string& c : ParameterColumns()) insert += ", " + c, marks += ", ?";
  insert += ") VALUES (" + marks + ")";
  Status s = EnsureWellMarksTable(db);
  if (!s.ok()) return s;
  s = db.Execute("BEGIN");
  if (!s.ok()) return s;
  for (const WellRow& w : wells) {
    std::vector<std::string> values = {w.name, w.date};
    values.insert(values.end(), w.values.begin(), w.values.end());
    auto before = ReadJingRow(db, w.name);
    s = before.status();
    if (s.ok()) s = db.Execute("DELETE FROM JingCS WHERE JingM = ?", {w.name});
    if (s.ok()) s = db.Execute(insert, values);
    if (s.ok()) s = WriteWellMarks(db, w.name, {w.assumed, Differs(*before, w.values)});
    if (!s.ok()) {
      (void)db.Execute("ROLLBACK");  // the failure reported is the one above
      return Status::Database(
          "well " + w.name +
          (w.line > 0 ? " (line " + std::to_string(w.line) + ")" : std::string()) + ": " +
          s.message());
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

}  // namespace tervolin::app
