// The schema files' statements, split once per backend.
#include "storage/schema.h"

#include <cctype>
#include <map>

namespace tervolin {
namespace {

// The cast to unsigned char is needed because tolower is undefined for negative char values other
// than EOF.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string Trimmed(std::string text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  // Text of blanks alone gives an empty string, which Split then drops.
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The files hold no quoted "--" or ";": a comment runs to its line's end,
// a statement to its ";".
std::vector<std::string> Split(std::string_view file) {
  std::vector<std::string> statements;
  std::string current;
  size_t at = 0;
  while (at < file.size()) {
    size_t end = file.find('\n', at);
    // The last line may lack a newline.
    if (end == std::string_view::npos) end = file.size();
    std::string_view line = file.substr(at, end - at);
    // Without a comment find gives npos, and substr then keeps the whole line.
    line = line.substr(0, line.find("--"));
    for (const char c : line) {
      if (c == ';') {
        // A stray ";" adds no statement: "a; ; b;" gives two.
        if (std::string s = Trimmed(current); !s.empty()) statements.push_back(std::move(s));
        current.clear();
      } else {
        current += c;
      }
    }
    // The line break is put back so that words on neighbouring lines do not run together, also
    // where a comment was cut off.
    current += '\n';
    at = end + 1;
  }
  // A last statement without its ";" is kept too.
  if (std::string s = Trimmed(current); !s.empty()) statements.push_back(std::move(s));
  return statements;
}

// The word after prefix in statement (lower case), or "" when statement
// does not start with prefix.
std::string WordAfter(const std::string& statement, std::string_view prefix) {
  // Only the statement is lowered, so prefix must be given in lower case, and its single spaces
  // must match the file's. For "CREATE TABLE IF NOT EXISTS Figure (" the word is "figure"; it ends
  // at the first character that is no letter, digit or underscore.
  const std::string lower = Lower(statement);
  if (lower.compare(0, prefix.size(), prefix) != 0) return {};
  size_t from = prefix.size();
  while (from < lower.size() && std::isspace(static_cast<unsigned char>(lower[from]))) ++from;
  size_t to = from;
  while (to < lower.size() && (std::isalnum(static_cast<unsigned char>(lower[to])) ||
                               lower[to] == '_')) {
    ++to;
  }
  return lower.substr(from, to - from);
}

}  // namespace

// The first call splits both files, whichever is asked for. The lists then stay unchanged, so
// references into them, such as TableStatement's result, remain valid.
const std::vector<std::string>& SchemaStatements(DbProvider provider) {
  static const std::vector<std::string> sqlite = Split(SchemaFileText(DbProvider::kSqlite));
  static const std::vector<std::string> postgres = Split(SchemaFileText(DbProvider::kPostgres));
  return provider == DbProvider::kPostgres ? postgres : sqlite;
}

const std::string& TableStatement(DbProvider provider, std::string_view table) {
  // Static because the function returns a reference, which must outlive the call.
  static const std::string none;
  const std::string name = Lower(table);
  for (const std::string& s : SchemaStatements(provider)) {
    // Whole words are compared, so "card" does not find a table named "cardloading".
    if (WordAfter(s, "create table if not exists") == name) return s;
  }
  return none;
}

std::vector<SchemaIndex> IndexStatements(DbProvider provider, std::string_view table) {
  std::vector<SchemaIndex> out;
  const std::string name = Lower(table);
  for (const std::string& s : SchemaStatements(provider)) {
    const std::string index = WordAfter(s, "create index if not exists");
    if (index.empty()) continue;
    // Lower maps byte for byte, so a position found in lower is the same position in s.
    const std::string lower = Lower(s);
    // The blanks on both sides keep an "on" inside an index name from matching; the schema files
    // must write ON between spaces.
    const size_t on = lower.find(" on ", 0);
    if (on == std::string::npos) continue;
    size_t from = on + 4;
    while (from < lower.size() && std::isspace(static_cast<unsigned char>(lower[from]))) ++from;
    if (lower.compare(from, name.size(), name) != 0) continue;
    const size_t after = from + name.size();
    // The name must end here: looking for "figure", "figure (" passes and "figures (" is skipped.
    if (after < lower.size() && (std::isalnum(static_cast<unsigned char>(lower[after])) ||
                                 lower[after] == '_')) {
      continue;
    }
    // The name as written in the file.
    const size_t at = lower.find(index, std::string_view("create index if not exists").size());
    // The search for the name began behind the prefix, so an index named like one of the prefix's
    // words is still found in its own place.
    out.push_back({s.substr(at, index.size()), s});
  }
  return out;
}

}  // namespace tervolin
