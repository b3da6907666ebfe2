// StoredCheck: one query per table and well for a batch of cards.
#include "stored_check.h"

#include <cstdlib>

namespace tervolin::app {
namespace {

// Runs "SELECT <key>, <time>[, more] FROM table WHERE key = ? AND time IN
// (...)" for each well and hands every row to found.
template <typename Found>
bool AskTable(Database& db, const std::string& table, const std::string& key_column,
              const std::string& time_column, const std::string& more,
              const std::map<std::string, std::vector<std::string>>& times_by_well, Found found) {
  // Takes the wells one at a time, so every statement binds a single key and only that well's
  // times. With no wells the loop does not run and the answer is true.
  for (const auto& [well, times] : times_by_well) {
    std::string sql = "SELECT " + key_column + ", " + time_column + more + " FROM " + table +
                      " WHERE " + key_column + " = ? AND " + time_column + " IN (";
    // The well comes first because its placeholder stands before the IN list. Two times give "IN
    // (?, ?)" and three parameters.
    std::vector<std::string> params = {well};
    for (size_t i = 0; i < times.size(); ++i) {
      sql += i == 0 ? "?" : ", ?";
      params.push_back(times[i]);
    }
    sql += ")";
    Result<QueryResult> rows = db.Query(sql, params);
    if (!rows.ok()) return false;
    for (const auto& row : rows->rows) {
      // A null key or time cannot be matched to a card, and both are dereferenced here, so such
      // rows are passed over.
      if (row[0] && row[1]) found(*row[0], *row[1], row);
    }
  }
  return true;
}

}  // namespace

// Drops both connections before opening anew. dba_ stays null when pDba is empty or equals pDb,
// and AskOnce then reads the curves through db_.
bool StoredCheck::Open() {
  db_.reset();
  dba_.reset();
  Result<std::unique_ptr<Database>> db = Database::Open(settings_.pDb);
  if (!db.ok()) return false;
  db_ = std::move(*db);
  if (!settings_.pDba.empty() && settings_.pDba != settings_.pDb) {
    Result<std::unique_ptr<Database>> dba = Database::Open(settings_.pDba);
    if (!dba.ok()) return false;
    dba_ = std::move(*dba);
  }
  return true;
}

std::optional<std::map<std::string, StoredRows>> StoredCheck::Ask(
    const std::vector<CardKey>& keys) {
  // No keys is an answer, an empty map, and needs no connection; null is kept for failure.
  if (keys.empty()) return std::map<std::string, StoredRows>{};
  if (db_) {
    auto found = AskOnce(keys);
    if (found) return found;
  }
  if (!Open()) return std::nullopt;
  return AskOnce(keys);
}

// Needs db_ open, which Ask sees to.
std::optional<std::map<std::string, StoredRows>> StoredCheck::AskOnce(
    const std::vector<CardKey>& keys) {
  std::map<std::string, std::vector<std::string>> padded, plain;
  // dly gives back the plain time, but the result is keyed by the padded one. This leads from
  // "W1\n2026-12-1 8:5:0" to "W1\n2026-12-01 08:05:00".
  std::map<std::string, std::string> padded_of;  // well + plain time -> id
  for (const CardKey& k : keys) {
    padded[k.well].push_back(k.padded);
    plain[k.well].push_back(k.plain);
    padded_of[k.well + '\n' + k.plain] = k.id();
  }
  std::map<std::string, StoredRows> out;
  Database& curves = dba_ ? *dba_ : *db_;
  // The && chain stops at the first table that fails.
  const bool ok = AskTable(*db_, "Figure", "ID", "RQ", ", llcl, cl", padded,
                           [&](const std::string& well, const std::string& time, const auto& row) {
                             StoredRows& r = out[well + '\n' + time];
                             r.card = true;
                             // row[2] and row[3] are the two columns added after key and time; a
                             // null one counts as 0.
                             r.llcl = row[2] ? std::strtof(row[2]->c_str(), nullptr) : 0;
                             r.cl = row[3] ? std::strtof(row[3]->c_str(), nullptr) : 0;
                           }) &&
                  AskTable(*db_, "dly", "ID", "timedata", "", plain,
                           [&](const std::string& well, const std::string& time, const auto&) {
                             auto id = padded_of.find(well + '\n' + time);
                             if (id != padded_of.end()) out[id->second].packet = true;
                           }) &&
                  AskTable(curves, "GTCureData", "井号", "测试时间", "", padded,
                           [&](const std::string& well, const std::string& time, const auto&) {
                             out[well + '\n' + time].curve = true;
                           });
  // What the earlier tables put into out is dropped, so a caller does not take a half-asked batch
  // for missing rows.
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace tervolin::app
