// SQL text literals, for the statements ReadDataBase and ReadDataBaseF
// take whole: built from what the user typed, so every literal is quoted.
#ifndef TERVOLIN_APPS_FIELD_SQL_LITERAL_H_
#define TERVOLIN_APPS_FIELD_SQL_LITERAL_H_

#include <string>
#include <string_view>

#include "tervolin/status.h"

namespace tervolin::app {

// A SQL text literal of text: in single quotes, each quote doubled. Safe
// for SQLite and for PostgreSQL with standard_conforming_strings (on by
// default since 9.1): a backslash is an ordinary character in both. Text
// with a NUL byte is refused (it would end the statement early).
Result<std::string> QuoteLiteral(std::string_view text);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_FIELD_SQL_LITERAL_H_
