// The text of a PostgreSQL array literal of texts, each item quoted, as a
// bound value of `CAST(? AS text[])`: a list of keys in one parameter.
#ifndef TERVOLIN_STORAGE_PG_ARRAY_TEXT_H_
#define TERVOLIN_STORAGE_PG_ARRAY_TEXT_H_

#include <string>
#include <string_view>

namespace tervolin {

// Appends one quoted item (UTF-8) to *out, which the caller opens with
// '{', separates with ',' and closes with '}'.
void AppendPgArrayItem(std::string_view text, std::string* out);

}  // namespace tervolin

#endif  // TERVOLIN_STORAGE_PG_ARRAY_TEXT_H_
