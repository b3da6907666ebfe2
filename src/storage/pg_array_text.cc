/*
 * Quotes one text for a PostgreSQL array, escaping quotes and backslashes: a\b becomes "a\\b".
 */
#include "storage/pg_array_text.h"

namespace tervolin {

void AppendPgArrayItem(std::string_view text, std::string* out) {
  *out += '"';
  for (const char c : text) {
    if (c == '"' || c == '\\') *out += '\\';
    *out += c;
  }
  *out += '"';
}

}  // namespace tervolin
