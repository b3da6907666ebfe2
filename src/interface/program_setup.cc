// SetUpSqliteForThreads: SQLite's process-wide configuration, so here.
#include "tervolin/program_setup.h"

#include <sqlite3.h>

namespace tervolin {

bool SetUpSqliteForThreads() {
  // Refused (SQLITE_MISUSE) once SQLite is initialised.
  return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
}

}  // namespace tervolin
