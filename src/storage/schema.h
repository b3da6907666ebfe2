// The tables' definitions, held once: the schema files under
// share/tervolin/schema/, built into the library. Whatever makes, checks
// or completes a table takes its statements from here.
#ifndef TERVOLIN_STORAGE_SCHEMA_H_
#define TERVOLIN_STORAGE_SCHEMA_H_

#include <string>
#include <string_view>
#include <vector>

#include "storage/db_backend.h"

namespace tervolin {

// The schema file of a backend, whole.
std::string_view SchemaFileText(DbProvider provider);

// Its statements, comments left out, in the file's order.
const std::vector<std::string>& SchemaStatements(DbProvider provider);

// "CREATE TABLE IF NOT EXISTS <table> (...)" of the file; empty when the
// file has no such table. The name matches in any ASCII case.
const std::string& TableStatement(DbProvider provider, std::string_view table);

// An index the file makes on a table, by its name as written.
struct SchemaIndex {
  std::string name;
  std::string statement;  // "CREATE INDEX IF NOT EXISTS <name> ON <table> (...)"
};
std::vector<SchemaIndex> IndexStatements(DbProvider provider, std::string_view table);

}  // namespace tervolin

#endif  // TERVOLIN_STORAGE_SCHEMA_H_
