#include "storage/row_reader.h"

#include "config/log.h"
#include "interface/library.h"
#include "platform/message_box.h"
#include "storage/texts.h"

namespace tervolin {

bool OpenRows(const CString& connection, const CString& statement,
              const std::vector<CString>& params, const ReadReports& reports) {
  DbConn& conn = Lib().conn;
  if (!conn.Connect(connection)) {
    conn.Close();
    WriteLog(MsgConnectFailed(), CString());
    if (reports.connect_box != nullptr) ShowMessageBox(*reports.connect_box);
    return false;
  }
  if (!conn.OpenRecordset(statement, params)) {
    conn.Close();
    WriteLog(MsgStatementFailed(), statement);
    if (reports.boxes) ShowMessageBox(MsgStatementFailedBox());
    return false;
  }
  int count = 0;
  try {
    count = conn.RowCount();
  } catch (const DbError&) {
    count = 0;  // a set that cannot count its rows has none to trust
  }
  if (count <= 0) {
    conn.Close();
    WriteLog(MsgNoData(), CString());
    if (reports.boxes) ShowMessageBox(MsgNoData());
    return false;
  }
  return true;
}

void ForEachRow(const std::function<void(DbConn&)>& read_row) {
  DbConn& conn = Lib().conn;
  try {
    while (!conn.AtEnd()) {
      try {
        read_row(conn);
      } catch (const DbError& error) {
        WriteLog(MsgFieldError(error), CString());
      }
      conn.MoveNext();
    }
  } catch (const DbError& error) {
    WriteLog(MsgFieldError(error), CString());
  }
  conn.Close();
}

}  // namespace tervolin
