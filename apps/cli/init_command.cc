// tervolin init: a working folder with Setting.ini, GT.cfg and the tables.
#include <algorithm>
#include <filesystem>

#include "cli/commands.h"
#include "cli/lower_case.h"
#include "cli/schema.h"
#include "field/address_table.h"
#include "field/folder_settings.h"
#include "field/well_loading.h"
#include "tervolin/card_writer.h"
#include "tervolin/database.h"
#include "tervolin/stored_cards.h"
#include "tervolin/whole_file.h"

namespace tervolin::app {
namespace {

namespace fs = std::filesystem;

// Makes a working folder: the database's tables first, then Setting.ini with the connection text
// and GT.cfg with an empty address table. RunInit takes InitPostgres when a connection is given
// and InitSqlite otherwise; both go through MakeTables and then add the WellLoading table. The two
// files are written only once that has succeeded. With upgrade set, control goes to Upgrade
// instead, which works on the database the folder already names and writes neither file.
constexpr char kSqliteFile[] = "tervolin.db";

// Runs the statements in the schema's order and stops at the first that fails, passing on the
// database's message.
Status MakeTables(Database& db, std::string_view schema) {
  for (const std::string& statement : SchemaStatements(schema)) {
    Status s = db.Execute(statement);
    if (!s.ok()) return Status::Database("cannot make the tables: " + s.message());
  }
  return Status::Ok();
}

// The library's tables already on the server (case folded, as unquoted
// names are).
Result<std::vector<std::string>> ExistingTables(Database& db) {
  Result<QueryResult> rows = db.Query(
      "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema()");
  if (!rows.ok()) return rows.status();
  std::vector<std::string> found;
  // Going over the library's own tables keeps any other table of the schema out of the result, and
  // so out of the drops in InitPostgres.
  for (const std::string& table : SchemaTables()) {
    const std::string lower = LowerCase(table);
    for (const auto& row : rows->rows) {
      if (row[0] && (*row[0] == lower || *row[0] == table)) found.push_back(table);
    }
  }
  return found;
}

int InitPostgres(const Console& console, const InitOptions& options) {
  Result<std::unique_ptr<Database>> db = Database::Open(*options.connection);
  if (!db.ok()) {
    return console.Fail("cannot reach the database --connection names: " + db.status().message());
  }
  // Checked before the first query: Open takes SQLite texts as well, and ExistingTables needs
  // information_schema, which SQLite lacks.
  if (!(*db)->postgres()) return console.Fail("--connection must name a PostgreSQL database");
  Result<std::vector<std::string>> existing = ExistingTables(**db);
  if (!existing.ok()) return console.Fail(existing.status());
  if (!existing->empty()) {
    if (!options.force) {
      return console.Fail("the database already holds table " + existing->front() +
                          "; use --force to replace its tables (their rows are lost)");
    }
    for (const std::string& table : *existing) {
      Status s = (*db)->Execute("DROP TABLE IF EXISTS " + table);
      if (!s.ok()) return console.Fail(s);
    }
  }
  Status made = MakeTables(**db, PostgresSchema());
  if (made.ok()) made = (*db)->Execute(WellLoadingTableSql());
  if (!made.ok()) return console.Fail(made);
  return kExitOk;
}

int InitSqlite(const Console& console, const fs::path& dir) {
  const fs::path file = dir / kSqliteFile;
  std::error_code ec;
  // The empty suffix is the database itself. The others are SQLite's side files: a log or journal
  // left beside the new empty file could be taken as belonging to it. A file that is not there is
  // no error to fs::remove.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    fs::remove(fs::path(file.string() + suffix), ec);
  }
  // The backends open existing files only: start from an empty one.
  Status created = WriteWholeFile(file, std::string());
  if (!created.ok()) return console.Fail(created);
  Result<std::unique_ptr<Database>> db =
      Database::Open(std::string("Provider=SQLite;Data Source=") + file.string());
  if (!db.ok()) return console.Fail("cannot open " + file.string() + ": " + db.status().message());
  Status made = MakeTables(**db, SqliteSchema());
  if (made.ok()) made = (*db)->Execute(WellLoadingTableSql());
  if (!made.ok()) return console.Fail(made);
  return kExitOk;
}

// An existing folder's database completed: what an older schema lacks is
// made, nothing else is touched.
int Upgrade(const Console& console, const fs::path& dir) {
  Result<std::string> text = FolderConnectionText(dir.string());
  if (!text.ok()) return console.Fail(text.status());
  // Opened for its schema check: the lists of what was missing and what was added are read from it
  // below.
  Result<std::unique_ptr<CardWriter>> writer = CardWriter::Open(*text, *text);
  if (!writer.ok()) return console.Fail("cannot open the database: " + writer.status().message());
  // The wells' loading data (table WellLoading), made where missing.
  if (Result<std::unique_ptr<Database>> db = Database::Open(*text); db.ok()) {
    // A failure here only warns; the exit code is decided by the schema check alone.
    if (Status s = (*db)->Execute(WellLoadingTableSql()); !s.ok()) {
      console.Warn("could not add table WellLoading: " + s.message());
    }
  }
  const SchemaCheck& schema = (*writer)->schema();
  if (schema.missing.empty()) {
    console.out << "nothing to upgrade: the database has every table and index\n";
    return kExitOk;
  }
  for (const std::string& missing : schema.missing) {
    // added names the part of missing that has been made: with three missing and two of them
    // added, two lines are printed and one warning is given.
    const bool added =
        std::find(schema.added.begin(), schema.added.end(), missing) != schema.added.end();
    if (added) {
      console.out << "added " << missing << "\n";
    } else {
      console.Warn("could not add " + missing);
    }
  }
  // Something that could not be added fails the command only if pump_cards is false; otherwise the
  // warnings are all that tell of it.
  return schema.pump_cards ? kExitOk : kExitFailed;
}

}  // namespace

int RunInit(const Console& console, const InitOptions& options) {
  const fs::path dir = options.dir.empty() ? fs::path(".") : fs::path(options.dir);
  if (options.upgrade) return Upgrade(console, dir);
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return console.Fail("cannot make the folder " + dir.string() + ": " + ec.message());

  std::vector<fs::path> ours = {dir / "Setting.ini", dir / "GT.cfg"};
  // With a connection no local database is made, so a tervolin.db already in the folder does not
  // stop the run.
  if (!options.connection) ours.push_back(dir / kSqliteFile);
  // Comes before any table or file is touched, so a refused run leaves an existing setup as it
  // was.
  if (!options.force) {
    for (const fs::path& p : ours) {
      if (fs::exists(p, ec)) {
        return console.Fail(p.string() + " exists already; use --force to overwrite it");
      }
    }
  }

  const int made = options.connection ? InitPostgres(console, options) : InitSqlite(console, dir);
  if (made != kExitOk) return made;

  // InitSqlite opens the file through dir, but the settings get the bare name: for dir "field" it
  // opens field/tervolin.db and writes Data Source=tervolin.db, with no folder in it.
  const std::string text = options.connection
                               ? *options.connection
                               : std::string("Provider=SQLite;Data Source=") + kSqliteFile;
  // The text is passed twice because the settings hold two connections, and here both name the
  // same database.
  for (const auto& [path, bytes] : {std::pair{dir / "Setting.ini", SettingsText(text, text)},
                                    std::pair{dir / "GT.cfg", AddressTableText({})}}) {
    Status s = WriteWholeFile(path, bytes);
    if (!s.ok()) return console.Fail(s);
  }
  console.out << "initialised " << fs::absolute(dir, ec).lexically_normal().string() << ": "
              << (options.connection ? "tables made on the PostgreSQL server"
                                     : std::string("database ") + kSqliteFile + " (SQLite, WAL)")
              << ", Setting.ini, GT.cfg\n";
  return kExitOk;
}

}  // namespace tervolin::app
