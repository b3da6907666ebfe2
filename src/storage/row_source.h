// A current row whose columns are read by name, with the conversions of
// the record set: DbConn's current row and one row of fetched rows read
// alike, so every reader of a table gets the same values from its texts.
#ifndef TERVOLIN_STORAGE_ROW_SOURCE_H_
#define TERVOLIN_STORAGE_ROW_SOURCE_H_

#include <string>
#include <vector>

#include "storage/db_backend.h"
#include "tervolin/cstring.h"

namespace tervolin {

class RowSource {
 public:
  // Column names (GBK) match in any ASCII case. Each raises DbError: no
  // such column, NULL, no text form, or (GetNumber) not a number.
  virtual CString GetText(const CString& column) const = 0;
  virtual float GetNumber(const CString& column) const = 0;

 protected:
  ~RowSource() = default;
};

// The value of a column of row; raises DbError kDbNoSuchColumn.
const DbValue& ColumnValue(const std::vector<std::string>& columns,
                           const std::vector<DbValue>& row, const CString& column);
// A value as GBK text, or as a number: the text's double rounded to float,
// blanks around it allowed and nothing else (the platform's conversion).
CString TextOfValue(const DbValue& value, const CString& column);
float NumberOfValue(const DbValue& value, const CString& column);

// One row of rows a statement fetched whole.
class FetchedRow final : public RowSource {
 public:
  FetchedRow(const DbRows& rows, size_t row) : rows_(rows), row_(row) {}
  CString GetText(const CString& column) const override {
    return TextOfValue(ColumnValue(rows_.columns, rows_.rows[row_], column), column);
  }
  float GetNumber(const CString& column) const override {
    return NumberOfValue(ColumnValue(rows_.columns, rows_.rows[row_], column), column);
  }

 private:
  const DbRows& rows_;
  size_t row_;
};

}  // namespace tervolin

#endif  // TERVOLIN_STORAGE_ROW_SOURCE_H_
