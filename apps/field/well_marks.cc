// The TervolinWell table: written and read with bound values only.
#include "field/well_marks.h"

#include <cstdio>

namespace tervolin::app {
namespace {

// Keeps each well's marks as one TervolinWell row: the assumed column names joined by commas in
// one text, and the stale flag as 0 or 1. WriteWellMarks joins the names and both readers take
// them apart with SplitList, which drops empty pieces, so a name must not hold a comma. The table
// has to exist before marks are written or cleared; only ReadWellMarks tests for it first.
// AssumedText works on marks already read and needs no database.
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// Four significant digits: 810.04 gives "810", while 10000 gives "1e+04".
std::string Rounded(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", v);
  return text;
}

}  // namespace

Status EnsureWellMarksTable(Database& db) {
  return db.Execute(
      "CREATE TABLE IF NOT EXISTS TervolinWell (ID TEXT NOT NULL PRIMARY KEY, "
      "Assumed TEXT NOT NULL, Stale INTEGER NOT NULL)");
}

Result<std::map<std::string, WellMarks>> ReadWellMarks(Database& db) {
  std::map<std::string, WellMarks> marks;
  // Asking the catalogue first lets a missing table give an empty map, while a failed read stays
  // an error. PostgreSQL folds unquoted names to lower case, hence the lower-case comparison.
  Result<QueryResult> exists =
      db.Query(db.postgres() ? "SELECT count(*) FROM information_schema.tables WHERE "
                               "lower(table_name) = 'tervolinwell'"
                             : "SELECT count(*) FROM sqlite_master WHERE name = 'TervolinWell'");
  if (!exists.ok()) return exists.status();
  if (exists->rows.empty() || !exists->rows[0][0] || *exists->rows[0][0] == "0") return marks;
  Result<QueryResult> rows = db.Query("SELECT ID, Assumed, Stale FROM TervolinWell");
  if (!rows.ok()) return Status::Database("cannot read TervolinWell: " + rows.status().message());
  for (const auto& row : rows->rows) {
    if (!row[0]) continue;
    WellMarks m;
    if (row[1]) m.assumed = SplitList(*row[1]);
    m.stale = row[2] && *row[2] != "0";
    marks[*row[0]] = std::move(m);
  }
  return marks;
}

std::optional<WellMarks> ReadWellMark(Database& db, const std::string& well) {
  Result<QueryResult> rows =
      db.Query("SELECT Assumed, Stale FROM TervolinWell WHERE ID = ?", {well});
  if (!rows.ok() || rows->rows.empty()) return std::nullopt;
  const auto& row = rows->rows.front();
  WellMarks m;
  if (row[0]) m.assumed = SplitList(*row[0]);
  m.stale = row.size() > 1 && row[1] && *row[1] != "0";
  return m;
}

Status WriteWellMarks(Database& db, const std::string& well, const WellMarks& marks) {
  std::string list;
  for (const std::string& c : marks.assumed) list += (list.empty() ? "" : ",") + c;
  // Delete and insert together replace the row; if the insert fails, only the caller's rollback
  // brings the old marks back.
  Status s = db.Execute("DELETE FROM TervolinWell WHERE ID = ?", {well});
  if (!s.ok()) return s;
  return db.Execute("INSERT INTO TervolinWell (ID, Assumed, Stale) VALUES (?, ?, ?)",
                    {well, list, marks.stale ? "1" : "0"});
}

Status ClearStale(Database& db, const std::string& well) {
  return db.Execute("UPDATE TervolinWell SET Stale = 0 WHERE ID = ?", {well});
}

std::string AssumedText(const WellMarks& marks, const JingParam& p) {
  if (marks.assumed.empty()) return {};
  auto has = [&](const char* c) {
    for (const std::string& a : marks.assumed) {
      if (a == c) return true;
    }
    return false;
  };
  std::vector<std::string> parts;
  // Counts the assumed names the phrases cover, not the phrases, so that the remainder below comes
  // out right.
  size_t told = 0;
  if (has("Lp")) parts.push_back("pump at " + Rounded(p.Lp) + " m"), ++told;
  if (has("Dp")) parts.push_back(Rounded(p.Dp * 1000) + " mm plunger"), ++told;
  if (has("Gzj1") || has("gjs")) {
    parts.push_back(Rounded(p.Gzj1 * 1000) + " mm rods");
    // One phrase can cover three names, each true adding 1. Gcd1 assumed alone gets no phrase and
    // falls among the others.
    told += has("Gzj1") + has("gjs") + has("Gcd1");
  }
  if (has("n")) parts.push_back("stroke rate " + Rounded(p.n) + "/min"), ++told;
  if (has("sl")) parts.push_back("stroke " + Rounded(p.sl) + " m"), ++told;
  std::string text = "assumed: ";
  for (size_t i = 0; i < parts.size(); ++i) text += (i ? ", " : "") + parts[i];
  // With Lp, Gzj1, gjs and H assumed, told is 3, and the text ends in "and 1 other value".
  if (marks.assumed.size() > told) {
    const size_t others = marks.assumed.size() - told;
    text += std::string(parts.empty() ? "" : " and ") + std::to_string(others) + " other value" +
            (others == 1 ? "" : "s");
  }
  return text;
}

}  // namespace tervolin::app
