// ReadStoredCards and FolderConnectionText: table Figure on a Database of
// the call's own.
#include "tervolin/stored_cards.h"

#include <filesystem>
#include <memory>

#include "platform/gbk.h"
#include "storage/db_backend.h"
#include "storage/ini_file.h"

namespace tervolin {

Result<std::vector<StoredFigure>> ReadStoredCards(std::string_view connection_text,
                                                  const CardFilter& filter) {
  // Parsed here first so that a malformed text is reported as an invalid argument and not as a
  // failed connection.
  if (!ParseConnectionText(connection_text)) {
    return Status::InvalidArgument("the connection text does not parse");
  }
  Result<std::unique_ptr<Database>> db = Database::Open(connection_text);
  if (!db.ok()) {
    return Status(db.status().code(), "cannot connect to the database: " + db.status().message());
  }
  return (*db)->ReadCards(filter);
}

Result<std::string> FolderConnectionText(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path ini = fs::path(folder) / "Setting.ini";
  // With the error_code overload a path that cannot be examined counts as no file instead of
  // throwing.
  if (!fs::is_regular_file(ini, ec)) return Status::NotFound("no Setting.ini in " + folder);
  const std::string text = GbkToUtf8(IniFile(ini.string()).GetString("DbConnection", "pDb").str());
  if (text.empty()) return Status::NotFound("no pDb in " + ini.string());
  const std::optional<ConnectionInfo> info = ParseConnectionText(text);
  if (!info) return Status::InvalidArgument("the pDb of " + ini.string() + " does not parse");
  // Only a relative SQLite path depends on where it is read from, so any other text goes back as
  // it was written, converted to UTF-8. For folder /data/a, a data source of ../db/cards.db
  // becomes /data/db/cards.db.
  if (info->provider != DbProvider::kSqlite || fs::path(info->data_source).is_absolute()) {
    return text;
  }
  // Quoted, a doubled quote standing for one: the path may hold ";".
  std::string path = fs::absolute(fs::path(folder) / info->data_source, ec).lexically_normal();
  std::string quoted;
  // Doubles each quote inside the path, so a"b is written a""b and does not end the quoted value
  // early.
  for (char c : path) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return "Provider=SQLite;Data Source=\"" + quoted + "\"";
}

}  // namespace tervolin
