// Where the columns of fetched rows stand, looked up once per result by
// name (any ASCII case), so that a codec reads each row by position
// without knowing the statement's column order.
#ifndef TERVOLIN_STORAGE_FETCHED_COLUMNS_H_
#define TERVOLIN_STORAGE_FETCHED_COLUMNS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/db_backend.h"

namespace tervolin {

// The position of prefix + name among columns; nullopt when the
// statement has no such column (its values then read as NULL).
std::optional<size_t> ColumnIndex(const std::vector<std::string>& columns, std::string_view prefix,
                                  std::string_view name);

// The row's text at a position, or null for NULL or a missing column.
const std::string* TextAt(const std::vector<DbValue>& row, std::optional<size_t> at);

// The number a text reads as (blanks and a '+' before it skipped); 0 for
// NULL or a text that is not a number, as the readers always took it.
double NumberAt(const std::vector<DbValue>& row, std::optional<size_t> at);
// The same for a text read otherwise (null: NULL).
double NumberOfText(const std::string* text);

// The same where NULL, a text that is not a number or one that is not
// finite is no figure.
std::optional<double> FigureAt(const std::vector<DbValue>& row, std::optional<size_t> at);

}  // namespace tervolin

#endif  // TERVOLIN_STORAGE_FETCHED_COLUMNS_H_
