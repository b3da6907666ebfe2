// ReadRows: one leased connection from connect to the last row.
#include "storage/row_reader.h"

#include "storage/db_lease.h"
#include "storage/texts.h"

namespace tervolin {
namespace {

// Names the step that stopped a read, in the order Open tries them. kNone is both the start value
// and the success value, and Report does nothing for it.
enum class OpenFailure { kNone, kConnect, kStatement, kNoRows };

// Stops at the first step that fails, so kNoRows implies a live connection and an accepted
// statement. The lease comes in by reference because the connection must stay leased for Walk
// after this returns.
OpenFailure Open(DbLease& lease, const CString& statement, const std::vector<CString>& params) {
  if (!lease.connected()) return OpenFailure::kConnect;
  DbConn& conn = lease.conn();
  if (!conn.OpenRecordset(statement, params)) return OpenFailure::kStatement;
  int count = 0;
  try {
    count = conn.RowCount();
  } catch (const DbError&) {
    count = 0;  // a set that cannot count its rows has none to trust
  }
  return count > 0 ? OpenFailure::kNone : OpenFailure::kNoRows;
}

void Walk(DbConn& conn, const std::function<void(DbConn&)>& read_row) {
  try {
    while (!conn.AtEnd()) {
      try {
        read_row(conn);
      } catch (const DbError& error) {
        ReportLog(conn.reporter(), MsgFieldError(error), CString());
      }
      // Outside the inner try, so it also runs after a row that threw. Inside it, a bad row would
      // leave the cursor in place and be read again without end.
      conn.MoveNext();
    }
  } catch (const DbError& error) {
    ReportLog(conn.reporter(), MsgFieldError(error), CString());
  }
}

// The log entry and boxes of a read that failed.
void Report(Reporter* to, OpenFailure failure, const CString& statement,
            const ReadReports& reports) {
  switch (failure) {
    case OpenFailure::kNone:
      break;
    case OpenFailure::kConnect:
      ReportLog(to, MsgConnectFailed(), CString());
      // Depends on its own pointer and not on boxes: a caller with boxes false still gets this one
      // when connect_box is set.
      if (reports.connect_box != nullptr) ReportBox(to, *reports.connect_box);
      break;
    case OpenFailure::kStatement:
      ReportLog(to, MsgStatementFailed(), statement);
      if (reports.boxes) ReportBox(to, MsgStatementFailedBox());
      break;
    case OpenFailure::kNoRows:
      ReportLog(to, MsgNoData(), CString());
      if (reports.boxes) ReportBox(to, MsgNoData());
      break;
  }
}

}  // namespace

ReadEnd ReadRows(DbConn& conn, const CString& connection, const CString& statement,
                 const std::vector<CString>& params, const ReadReports& reports,
                 const std::function<void(DbConn&)>& read_row) {
  OpenFailure failure = OpenFailure::kNone;
  {
    DbLease lease(conn, connection);
    failure = Open(lease, statement, params);
    if (failure == OpenFailure::kNone) {
      Walk(conn, read_row);
      return ReadEnd::kRows;
    }
  }
  Report(conn.reporter(), failure, statement, reports);
  // Success has returned from inside the block, so the last arm can only mean kNoRows.
  return failure == OpenFailure::kConnect     ? ReadEnd::kConnectFailed
         : failure == OpenFailure::kStatement ? ReadEnd::kStatementFailed
                                              : ReadEnd::kNoRows;
}

bool ReadHostRows(DbConn& conn, const CString& connection, const CString& statement,
                  const ReadReports& reports, const std::function<void(DbConn&)>& read_row) {
  OpenFailure failure = OpenFailure::kNone;
  {
    DbLease lease(conn, connection);
    size_t rows = 0;
    // Catches per row, so the DbError of an unreadable row is logged here and does not pass out
    // through ReadHost.
    const auto each = [&read_row](DbConn& c) {
      try {
        read_row(c);
      } catch (const DbError& error) {
        ReportLog(c.reporter(), MsgFieldError(error), CString());
      }
    };
    // The order matters: ReadHost needs the connection, and rows is looked at only once ReadHost
    // has returned true.
    if (!lease.connected()) {
      failure = OpenFailure::kConnect;
    } else if (!conn.ReadHost(statement, each, &rows)) {
      failure = OpenFailure::kStatement;
    } else if (rows == 0) {
      failure = OpenFailure::kNoRows;
    } else {
      return true;
    }
  }
  Report(conn.reporter(), failure, statement, reports);
  return false;
}

}  // namespace tervolin
