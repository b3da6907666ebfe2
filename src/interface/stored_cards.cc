// ReadStoredCards and FolderConnectionText: table Figure on a connection of
// the call's own.
#include "tervolin/stored_cards.h"

#include <filesystem>
#include <memory>

#include "platform/gbk.h"
#include "storage/db_backend.h"
#include "storage/db_conn.h"
#include "storage/figure_row.h"
#include "storage/ini_file.h"

namespace tervolin {
namespace {

bool Digits(std::string_view text, size_t at, size_t count, int lo, int hi) {
  int value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return value >= lo && value <= hi;
}

// The padded time text the table holds ("yyyy-mm-dd hh:mm:ss"), from a
// full time or a day, which stands for day_time on that day.
Result<std::string> TimeBound(const char* what, const std::string& text, const char* day_time) {
  const bool day = text.size() == 10;
  const std::string full = day ? text + " " + day_time : text;
  const bool ok = full.size() == 19 && Digits(full, 0, 4, 0, 9999) && full[4] == '-' &&
                  Digits(full, 5, 2, 1, 12) && full[7] == '-' && Digits(full, 8, 2, 1, 31) &&
                  full[10] == ' ' && Digits(full, 11, 2, 0, 23) && full[13] == ':' &&
                  Digits(full, 14, 2, 0, 59) && full[16] == ':' && Digits(full, 17, 2, 0, 59);
  if (!ok) {
    return Status::InvalidArgument(std::string(what) + " \"" + text +
                                   "\" is not a time \"yyyy-mm-dd hh:mm:ss\" or a day "
                                   "\"yyyy-mm-dd\"");
  }
  return full;
}

// The well name as the table holds it (GBK), when it converts there and back.
Result<std::string> WellBound(const std::string& well) {
  const std::string gbk = Utf8ToGbk(well);
  if (well.empty() || well.find('\0') != std::string::npos || GbkToUtf8(gbk) != well) {
    return Status::InvalidArgument("well name \"" + well +
                                   "\" is empty or cannot be written in GBK");
  }
  return gbk;
}

}  // namespace

Result<std::vector<StoredFigure>> ReadStoredCards(std::string_view connection_text,
                                                  const StoredFigureFilter& filter) {
  std::string sql = "SELECT * FROM Figure WHERE 1 = 1";
  std::vector<CString> params;
  if (filter.well) {
    Result<std::string> well = WellBound(*filter.well);
    if (!well.ok()) return well.status();
    sql += " AND ID = ?";
    params.emplace_back(*well);
  }
  const struct {
    const std::optional<std::string>& value;
    const char* what;
    const char* day_time;
    const char* condition;
  } bounds[] = {{filter.start, "start", "00:00:00", " AND RQ >= ?"},
                {filter.end, "end", "23:59:59", " AND RQ <= ?"}};
  for (const auto& b : bounds) {
    if (!b.value) continue;
    Result<std::string> time = TimeBound(b.what, *b.value, b.day_time);
    if (!time.ok()) return time.status();
    sql += b.condition;
    params.emplace_back(*time);
  }
  sql += " ORDER BY ID, RQ";

  if (!ParseConnectionText(connection_text)) {
    return Status::InvalidArgument("the connection text does not parse");
  }
  DbConn conn;
  if (!conn.Connect(CString(Utf8ToGbk(connection_text)))) {
    return Status::Database("cannot connect to the database");
  }
  // Failures come back in the result; no box is ever shown.
  conn.HoldBoxes();
  if (!conn.OpenRecordset(CString(sql), params)) {
    conn.Close();
    conn.TakeHeldBoxes();
    return Status::Database("cannot read table Figure: " + GbkToUtf8(conn.last_error().str()));
  }
  std::vector<StoredFigure> cards;
  std::vector<uint8_t> bytes;
  for (int row = 1; !conn.AtEnd(); ++row, conn.MoveNext()) {
    auto stored = std::make_unique<StoredFigure>();
    bool points_ok = false;
    try {
      points_ok = ReadFigureRow(conn, stored->card, &bytes);
    } catch (const DbError& e) {
      conn.Close();
      return Status::Database("row " + std::to_string(row) +
                              " of table Figure: " + GbkToUtf8(ErrorText(e).str()));
    }
    if (!points_ok) {
      conn.Close();
      return Status::Database("row " + std::to_string(row) +
                              " of table Figure: its points text p is not whole hexadecimal bytes");
    }
    stored->well = GbkToUtf8(stored->card.ID.str());
    stored->time = GbkToUtf8(stored->card.RQ.str());
    cards.push_back(std::move(*stored));
  }
  conn.Close();
  return cards;
}

Result<std::string> FolderConnectionText(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path ini = fs::path(folder) / "Setting.ini";
  if (!fs::is_regular_file(ini, ec)) return Status::NotFound("no Setting.ini in " + folder);
  const std::string text = GbkToUtf8(IniFile(ini.string()).GetString("DbConnection", "pDb").str());
  if (text.empty()) return Status::NotFound("no pDb in " + ini.string());
  const std::optional<ConnectionInfo> info = ParseConnectionText(text);
  if (!info) return Status::InvalidArgument("the pDb of " + ini.string() + " does not parse");
  if (info->provider != DbProvider::kSqlite || fs::path(info->data_source).is_absolute()) {
    return text;
  }
  // Quoted, a doubled quote standing for one: the path may hold ";".
  std::string path = fs::absolute(fs::path(folder) / info->data_source, ec).lexically_normal();
  std::string quoted;
  for (char c : path) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return "Provider=SQLite;Data Source=\"" + quoted + "\"";
}

}  // namespace tervolin
