// StoreIfAbsent: look up, insert when absent, report what failed.
#include "storage/store_if_absent.h"

#include "config/log.h"
#include "platform/message_box.h"
#include "storage/db_lease.h"
#include "storage/texts.h"

namespace tervolin {
namespace {

enum class Failure { kNone, kConnect, kLookup, kInsert };

struct Attempt {
  StoreOutcome outcome = StoreOutcome::kFailed;
  Failure failure = Failure::kNone;
};

Attempt TryStore(DbConn& conn, const CString& connection, const StoreTable& table,
                 const StoreRow& row) {
  DbLease lease(conn, connection);
  if (!lease.connected()) return {StoreOutcome::kFailed, Failure::kConnect};
  if (!conn.OpenRecordset(table.lookup, row.key)) return {StoreOutcome::kFailed, Failure::kLookup};
  try {
    if (conn.RowCount() > 0) return {StoreOutcome::kPresent, Failure::kNone};
  } catch (const DbError&) {
    // The set was just opened; a count it cannot give means no row to trust.
  }
  if (!row.insertable) return {StoreOutcome::kNotInserted, Failure::kNone};
  bool duplicate = false;
  if (!conn.Execute(table.insert, row.values, &duplicate)) {
    // Another process stored the same row in between: it is there.
    if (duplicate) return {StoreOutcome::kPresent, Failure::kNone};
    return {StoreOutcome::kFailed, Failure::kInsert};
  }
  return {StoreOutcome::kStored, Failure::kNone};
}

}  // namespace

StoreOutcome StoreIfAbsent(DbConn& conn, const DbSettings& settings, const StoreTable& table,
                           const StoreRow& row) {
  const Attempt attempt = TryStore(conn, settings.*table.connection, table, row);
  switch (attempt.failure) {
    case Failure::kNone:
      break;
    case Failure::kConnect:
      WriteLog(MsgConnectFailed(), CString());
      ShowMessageBox(table.connect_box());
      break;
    case Failure::kLookup:
    case Failure::kInsert:
      WriteLog(MsgStatementFailed(),
               attempt.failure == Failure::kLookup ? table.lookup : table.insert);
      if (table.statement_boxes) ShowMessageBox(MsgStatementFailedBox());
      break;
  }
  return attempt.outcome;
}

}  // namespace tervolin
