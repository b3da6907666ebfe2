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

// How a read ended.
enum class ReadEnd { kRows, kNoRows, kConnectFailed, kStatementFailed };

// Connects conn with connection, opens statement with params and calls
// read_row for each row. Where connecting or opening fails or gives no
// rows: logs, shows the boxes asked for once the connection is back in the
// pool, and says which. A data-access error inside read_row skips that
// row with a log entry and reading goes on; one while walking ends the
// walk, keeping what was read.
ReadEnd ReadRows(DbConn& conn, const CString& connection, const CString& statement,
                 const std::vector<CString>& params, const ReadReports& reports,
                 const std::function<void(DbConn&)>& read_row);

// The same for a statement the host wrote: it may only read (a statement
// that would change anything fails as a statement), and each row is read
// as it is fetched. A statement that fails part-way returns false like one
// that fails at once; what read_row made of the earlier rows is the
// caller's to drop.
bool ReadHostRows(DbConn& conn, const CString& connection, const CString& statement,
                  const ReadReports& reports, const std::function<void(DbConn&)>& read_row);

}  // namespace tervolin

#endif  // TERVOLIN_STORAGE_ROW_READER_H_
