// The steps every read of rows shares: connect, open the statement, make
// sure it has rows, walk them; and the reports each failure makes.
#ifndef TERVOLIN_STORAGE_ROW_READER_H_
#define TERVOLIN_STORAGE_ROW_READER_H_

#include <functional>
#include <vector>

#include "storage/db_conn.h"
#include "tervolin/cstring.h"

namespace tervolin {

struct ReadReports {
  const CString* connect_box;  // box when the database cannot be reached; null: none
  bool boxes;                  // boxes after a failed statement and after no rows
};

// Connects with connection and opens statement with params on the library's
// connection. Where that fails or gives no rows: logs, shows the boxes asked
// for, closes, and returns false.
bool OpenRows(const CString& connection, const CString& statement,
              const std::vector<CString>& params, const ReadReports& reports);

// Calls read_row for each row of the open set. A data-access error inside
// it skips that row with a log entry and reading goes on; one while walking
// ends the walk, keeping what was read. Closes the connection at the end.
void ForEachRow(const std::function<void(DbConn&)>& read_row);

}  // namespace tervolin

#endif  // TERVOLIN_STORAGE_ROW_READER_H_
