// Splitting a schema text into statements.
#include "cli/schema.h"

namespace tervolin::app {

std::vector<std::string> SchemaStatements(std::string_view schema) {
  std::vector<std::string> statements;
  std::string current;
  bool quoted = false;
  for (size_t i = 0; i < schema.size(); ++i) {
    const char c = schema[i];
    // The comment's newline is put back by hand, since the loop step skips it, so the words on
    // either side stay apart. Inside quotes "--" is plain text.
    if (!quoted && c == '-' && i + 1 < schema.size() && schema[i + 1] == '-') {
      while (i < schema.size() && schema[i] != '\n') ++i;
      current += '\n';
      continue;
    }
    // A doubled quote flips the flag twice, so in 'it''s; ok' the semicolon does not split.
    if (c == '\'') quoted = !quoted;
    if (!quoted && c == ';') {
      // Blank text, such as two semicolons in a row leave, is not a statement.
      if (current.find_first_not_of(" \t\r\n") != std::string::npos) statements.push_back(current);
      current.clear();
      continue;
    }
    current += c;
  }
  if (current.find_first_not_of(" \t\r\n") != std::string::npos) statements.push_back(current);
  return statements;
}

const std::vector<std::string>& SchemaTables() {
  static const std::vector<std::string> tables = {"JingCS", "dly", "Figure", "GTCureData"};
  return tables;
}

}  // namespace tervolin::app
