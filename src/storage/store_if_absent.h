// The one store step the packet, card and curve tables share: look the row
// up by its key, insert it when absent. A table describes itself with a
// StoreTable; each store hands one StoreRow.
#ifndef TERVOLIN_STORAGE_STORE_IF_ABSENT_H_
#define TERVOLIN_STORAGE_STORE_IF_ABSENT_H_

#include <vector>

#include "storage/db_conn.h"
#include "storage/db_settings.h"
#include "tervolin/cstring.h"

namespace tervolin {

struct StoreTable {
  CString DbSettings::*connection;  // the setting that names the database
  const CString& (*connect_box)();  // box when the database cannot be reached
  CString lookup;                   // SELECT on the key, one "?" per key value
  CString insert;                   // INSERT, one "?" per value
  bool statement_boxes;             // box after a failed lookup or insert
};

struct StoreRow {
  std::vector<CString> key;     // binds to lookup
  std::vector<CString> values;  // binds to insert
  bool insertable = true;       // false: looked up, never inserted
};

enum class StoreOutcome {
  kStored,       // inserted now
  kPresent,      // already there (or stored by another process meanwhile)
  kNotInserted,  // absent and not insertable
  kFailed,       // reported in the log and, where the table says, a box
};

// Runs on conn with the settings' database. Failures are reported here,
// after the connection has gone back to the pool.
StoreOutcome StoreIfAbsent(DbConn& conn, const DbSettings& settings, const StoreTable& table,
                           const StoreRow& row);

enum class StoreFailure { kNone, kConnect, kLookup, kInsert, kStatement };

// One try of the step, reporting nothing but the connection's own boxes.
// A row another process stored meanwhile comes back kPresent with
// duplicate set: inside a transaction that needs the card tried again,
// since PostgreSQL has spoiled the transaction by then.
struct StoreAttempt {
  StoreOutcome outcome = StoreOutcome::kFailed;
  StoreFailure failure = StoreFailure::kNone;
  bool duplicate = false;
};
StoreAttempt TryStoreIfAbsent(DbConn& conn, const CString& connection, const StoreTable& table,
                              const StoreRow& row);

// The log entry and box of a failed step, as its table says: kLookup and
// kInsert name the table's own statement, kStatement names statement.
void ReportStoreFailure(const StoreTable& table, StoreFailure failure,
                        const CString& statement = CString());

// The boxes ReportStoreFailure shows for a failure, without showing them
// or logging.
std::vector<CString> FailureBoxes(const StoreTable& table, StoreFailure failure);

}  // namespace tervolin

#endif  // TERVOLIN_STORAGE_STORE_IF_ABSENT_H_
