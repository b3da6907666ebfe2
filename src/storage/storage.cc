// Storage: Setting.ini, the store step on the loaded settings, the reset.
#include "storage/storage.h"

#include "storage/ini_file.h"

namespace tervolin {

void Storage::LoadSettings() {
  DbSettings& s = settings_;
  if (s.loaded) return;
  const IniFile ini("./Setting.ini");
  s.system = ini.GetString("Server", "system");
  s.version = ini.GetString("Server", "version");
  s.listen_port = ini.GetInt("Server", "listen_port", -1);
  s.max_client = ini.GetInt("Server", "max_client", -1);
  s.pDb = ini.GetString("DbConnection", "pDb");
  s.timespan = ini.GetInt("Timer", "timespan", -1);
  s.pDba = ini.GetString("DbConnection", "pDba");
  s.loaded = true;
}

StoreOutcome Storage::StoreIfAbsent(const StoreTable& table, const StoreRow& row) {
  LoadSettings();
  return tervolin::StoreIfAbsent(conn_, settings_, table, row);
}

void Storage::Reset() {
  settings_ = DbSettings{};
  // Dropping the connections ends their transactions without a commit.
  conn_.DropAll();
  batch_.reset();
  last_card_ = CardRecord{};
}

}  // namespace tervolin
