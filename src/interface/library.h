// The objects that live as long as the library, owned in one place.
// They are members of one object defined in library.cc, so they are built
// in this order when the library is loaded and destroyed in reverse when it
// is unloaded; no other file defines an object with a dynamic initialiser
// that touches them.
#ifndef TERVOLIN_INTERFACE_LIBRARY_H_
#define TERVOLIN_INTERFACE_LIBRARY_H_

#include "analysis/gtly.h"
#include "config/well_addr.h"
#include "storage/database.h"
#include "storage/db_conn.h"
#include "storage/db_settings.h"

namespace tervolin {

// The library's instance of the host's application class; adds nothing.
struct AppObject {};

struct Library {
  AppObject app;
  WellAddrTable wells;
  GTLY analysis;
  DbTable figure_table;    // table Figure: save and read
  DbTable curve_table;     // table GTCureData
  DbTable dly_read_table;  // reading table dly
  DbTable jingcs_table;    // reading table JingCS
  DbTable dly_save_table;  // saving into table dly
  DbSettings settings;
  DbConn conn;
};

Library& Lib();

}  // namespace tervolin

#endif  // TERVOLIN_INTERFACE_LIBRARY_H_
