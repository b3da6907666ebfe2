// The shipped schemas (share/tervolin/schema/), built into the command so
// that `tervolin init` needs no file beside it.
#ifndef TERVOLIN_APPS_CLI_SCHEMA_H_
#define TERVOLIN_APPS_CLI_SCHEMA_H_

#include <string>
#include <string_view>
#include <vector>

namespace tervolin::app {

std::string_view SqliteSchema();
std::string_view PostgresSchema();

// The statements of a schema text: "--" comments dropped, split at ";".
std::vector<std::string> SchemaStatements(std::string_view schema);

// The tables the schemas make, in the order they are made.
const std::vector<std::string>& SchemaTables();

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_CLI_SCHEMA_H_
