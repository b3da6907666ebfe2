// LoadSettings and the storage reset.
#include "interface/library.h"
#include "storage/database.h"
#include "storage/ini_file.h"

namespace tervolin {

// Fills the library's shared settings once; later calls return at the loaded check and don't see
// changes to the file.
void DbTable::LoadSettings() {
  DbSettings& s = Lib().settings;
  if (s.loaded) return;
  const IniFile ini("./Setting.ini");
  s.system = ini.GetString("Server", "system");
  s.version = ini.GetString("Server", "version");
  s.listen_port = ini.GetInt("Server", "listen_port", -1);
  s.max_client = ini.GetInt("Server", "max_client", -1);
  s.pDb = ini.GetString("DbConnection", "pDb");
  s.timespan = ini.GetInt("Timer", "timespan", -1);
  s.pDba = ini.GetString("DbConnection", "pDba");
  // Set last, so an exception on the way leaves the settings unloaded and the next call reads the
  // file again.
  s.loaded = true;
}

void ResetStorageForTesting() {
  Lib().settings = DbSettings{};
  Lib().conn.DropAll();
}

}  // namespace tervolin
