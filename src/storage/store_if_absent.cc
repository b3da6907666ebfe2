// StoreIfAbsent: look up, insert when absent, report what failed.
#include "storage/store_if_absent.h"

#include "config/log.h"
#include "platform/message_box.h"
#include "storage/db_lease.h"
#include "storage/texts.h"

namespace tervolin {

StoreAttempt TryStoreIfAbsent(DbConn& conn, const CString& connection, const StoreTable& table,
                              const StoreRow& row) {
  // The lease ends on each return, which is how StoreIfAbsent comes to report after the connection
  // is given back.
  DbLease lease(conn, connection);
  if (!lease.connected()) return {StoreOutcome::kFailed, StoreFailure::kConnect};
  if (!conn.OpenRecordset(table.lookup, row.key)) {
    return {StoreOutcome::kFailed, StoreFailure::kLookup};
  }
  try {
    if (conn.RowCount() > 0) return {StoreOutcome::kPresent, StoreFailure::kNone};
  } catch (const DbError&) {
    // The set was just opened; a count it cannot give means no row to trust.
  }
  // Tested after the lookup, so a row that may not be inserted still gives kPresent when it is
  // already there.
  if (!row.insertable) return {StoreOutcome::kNotInserted, StoreFailure::kNone};
  bool duplicate = false;
  if (!conn.Execute(table.insert, row.values, &duplicate)) {
    // Another process stored the same row in between: it is there.
    if (duplicate) return {StoreOutcome::kPresent, StoreFailure::kNone, true};
    return {StoreOutcome::kFailed, StoreFailure::kInsert};
  }
  return {StoreOutcome::kStored, StoreFailure::kNone};
}

// Logs first, then shows the box. kStatement does not come from TryStoreIfAbsent; it is for
// callers that ran a statement of their own and pass its text.
void ReportStoreFailure(const StoreTable& table, StoreFailure failure, const CString& statement) {
  switch (failure) {
    case StoreFailure::kNone:
      break;
    case StoreFailure::kConnect:
      WriteLog(MsgConnectFailed(), CString());
      // Shown whatever statement_boxes says; that flag governs the box of failed statements only.
      ShowMessageBox(table.connect_box());
      break;
    case StoreFailure::kLookup:
    case StoreFailure::kInsert:
    case StoreFailure::kStatement:
      WriteLog(MsgStatementFailed(), failure == StoreFailure::kLookup   ? table.lookup
                                     : failure == StoreFailure::kInsert ? table.insert
                                                                        : statement);
      if (table.statement_boxes) ShowMessageBox(MsgStatementFailedBox());
      break;
  }
}

// Mirrors the box choices of ReportStoreFailure case by case, so a change to the boxes there has
// to be made here too.
std::vector<CString> FailureBoxes(const StoreTable& table, StoreFailure failure) {
  switch (failure) {
    case StoreFailure::kNone:
      return {};
    case StoreFailure::kConnect:
      return {table.connect_box()};
    case StoreFailure::kLookup:
    case StoreFailure::kInsert:
    case StoreFailure::kStatement:
      break;
  }
  if (table.statement_boxes) return {MsgStatementFailedBox()};
  return {};
}

StoreOutcome StoreIfAbsent(DbConn& conn, const DbSettings& settings, const StoreTable& table,
                           const StoreRow& row) {
  // table.connection is a pointer to member, so this picks the connection text out of settings
  // that the table names, for instance pDb or pDba.
  const StoreAttempt attempt = TryStoreIfAbsent(conn, settings.*table.connection, table, row);
  ReportStoreFailure(table, attempt.failure);
  return attempt.outcome;
}

}  // namespace tervolin
