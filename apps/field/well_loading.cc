// The template of the wells file's loading columns and the writing of
// table WellLoading.
#include "field/well_loading.h"

namespace tervolin::app {
namespace {

// Makes the template text and the SQL for the loading columns, and replaces wells' rows in the
// table. The template, the table and the insert are all generated from LoadingColumns(), so their
// columns keep one order, and the values of a row are bound in that same order.
constexpr const char* kTable = "WellLoading";

std::string TextOf(const std::map<std::string, std::string>& values, const char* column) {
  const auto it = values.find(column);
  return it == values.end() ? std::string() : it->second;
}

}  // namespace

std::string LoadingColumnsTemplate() {
  std::string out = "# Optional, for the loading (rod stress, fluid level, gearbox torque):\n";
  for (const LoadingColumn& c : LoadingColumns()) {
    out += std::string("# ") + c.name + ": " + c.meaning;
    // An empty unit leaves out the comma as well.
    if (*c.unit) out += std::string(", ") + c.unit;
    out += "\n";
  }
  return out;
}

std::string WellLoadingTableSql() {
  std::string sql = std::string("CREATE TABLE IF NOT EXISTS ") + kTable + " (JingM TEXT PRIMARY KEY";
  for (const LoadingColumn& c : LoadingColumns()) sql += std::string(", ") + c.name + " TEXT";
  return sql + ")";
}

Status StoreWellLoading(
    Database& db,
    const std::vector<std::pair<std::string, std::map<std::string, std::string>>>& wells) {
  if (Status s = db.Execute(WellLoadingTableSql()); !s.ok()) return s;
  std::string insert = std::string("INSERT INTO ") + kTable + " (JingM";
  std::string marks = "?";
  // One mark is added for each column after the well's own: two columns give "?, ?, ?".
  for (const LoadingColumn& c : LoadingColumns()) insert += std::string(", ") + c.name, marks += ", ?";
  insert += ") VALUES (" + marks + ")";
  for (const auto& [well, values] : wells) {
    // JingM is the primary key, so the old row has to go before the insert. A well listed twice
    // ends with its last entry.
    if (Status s = db.Execute(std::string("DELETE FROM ") + kTable + " WHERE JingM = ?", {well});
        !s.ok()) {
      return s;
    }
    bool any = false;
    std::vector<std::string> row = {well};
    for (const LoadingColumn& c : LoadingColumns()) {
      row.push_back(TextOf(values, c.name));
      any = any || !row.back().empty();
    }
    // The old row is already deleted, so a well whose values are all empty is left without a row.
    if (!any) continue;
    if (Status s = db.Execute(insert, row); !s.ok()) return s;
  }
  return Status::Ok();
}

}  // namespace tervolin::app
