// Data-access errors: a 32-bit status code of our own table (error_text.cc)
// and, where the backend said more, its message.
#ifndef TERVOLIN_STORAGE_DB_ERROR_H_
#define TERVOLIN_STORAGE_DB_ERROR_H_

#include <cstdint>
#include <string>

#include "tervolin/cstring.h"
#include "tervolin/status.h"

namespace tervolin {

// Status codes of the data-access layer. They sit in a facility of their own
// (0x80DBxxxx), outside the dispatch range 0x80040200..0x8004FFFF.
enum DbStatus : uint32_t {
  kDbConnectFailed = 0x80DB0001,      // the database cannot be reached or opened
  kDbBadConnectionText = 0x80DB0002,  // the connection text does not parse
  kDbStatementFailed = 0x80DB0003,    // the database refused or failed the statement
  kDbDuplicateKey = 0x80DB0004,       // a unique key refused the row
  kDbConnectionLost = 0x80DB0005,     // the connection broke during the statement
  kDbNotOpen = 0x80DB0006,            // no open record set
  kDbNoCurrentRow = 0x80DB0007,       // the record set is past its last row
  kDbNoSuchColumn = 0x80DB0008,       // the record set has no column of that name
  kDbNullValue = 0x80DB0009,          // the value is NULL
  kDbNotANumber = 0x80DB000A,         // the value does not convert to a number
  kDbNoTextForm = 0x80DB000B,         // the value has no text form
  kDbBadParameters = 0x80DB000C,      // placeholders and values do not match
};

// The exception the connection object raises. detail is UTF-8 and never
// holds a connection text (which may carry a password).
struct DbError {
  uint32_t code = 0;
  std::string detail;
  // A lock another connection holds outlasted the busy time-out (the
  // code stays kDbStatementFailed, whose text the boxes carry).
  bool busy = false;
};

// Message text of a status code: our table first, then the dispatch range
// rule ("IDispatch error #%d"), else "Unknown error 0x%0lX".
CString ErrorTextOfCode(uint32_t code);

// ErrorTextOfCode of the error's code, followed by the backend's own message
// when there is one (converted to GBK).
CString ErrorText(const DbError& error);

// The error as a Status of the C++ API, its text in UTF-8: the one
// conversion of a data-access error into a Status. kUnavailable when the
// database cannot be reached or the connection broke, kBusy when a lock
// outlasted the busy time-out, kAlreadyExists when a unique key refused
// the row, kDatabase otherwise.
Status StatusOfDbError(const DbError& error);

}  // namespace tervolin

#endif  // TERVOLIN_STORAGE_DB_ERROR_H_
