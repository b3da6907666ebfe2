// DbSettings: the values of Setting.ini, read once per process.
#ifndef TERVOLIN_STORAGE_DB_SETTINGS_H_
#define TERVOLIN_STORAGE_DB_SETTINGS_H_

#include "tervolin/cstring.h"

namespace tervolin {

struct DbSettings {
  CString system;       // [Server] system, unused
  CString version;      // [Server] version, unused
  int listen_port = 0;  // [Server] listen_port, unused
  int max_client = 0;   // [Server] max_client, unused
  CString pDb;          // [DbConnection] pDb: JingCS, dly, Figure
  CString pDba;         // [DbConnection] pDba: GTCureData
  int timespan = 0;     // [Timer] timespan, unused
  bool loaded = false;  // Setting.ini has been read
};

}  // namespace tervolin

#endif  // TERVOLIN_STORAGE_DB_SETTINGS_H_
