// End-to-end tests of the tervolin command: a working folder in a
// temporary directory on SQLite or on a fresh database of the test
// PostgreSQL server, the command run as a process, the rows checked
// through tervolin::Database.
#ifndef TERVOLIN_TESTS_APPS_APP_TEST_ENV_H_
#define TERVOLIN_TESTS_APPS_APP_TEST_ENV_H_

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/capture.h"
#include "tervolin/database.h"

namespace tervolin::testing {

// Whether text holds part.
bool Has(const std::string& text, const std::string& part);
// A file's bytes; empty when it cannot be read.
std::string FileBytes(const std::filesystem::path& path);

struct CommandRun {
  int code = -1;
  std::string out, err;
};

// Runs the tervolin command in dir with args (each passed as it is).
CommandRun Tervolin(const std::filesystem::path& dir, const std::vector<std::string>& args);

// A working folder: made with `tervolin init`, on the backend this test
// program was built for.
class TestField {
 public:
  // pg_info: the server details file of a PostgreSQL server of the test's
  // own (default: the one TERVOLIN_PG_INFO names).
  explicit TestField(const std::string& pg_info = {});
  ~TestField();
  TestField(const TestField&) = delete;
  TestField& operator=(const TestField&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  bool postgres() const { return !pg_name_.empty(); }
  // The connection text of the field's database.
  const std::string& connection() const { return connection_; }

  CommandRun Run(const std::vector<std::string>& args) const { return Tervolin(dir_, args); }
  // First column of the first row of a query, as a number (-1 on error).
  long Count(const std::string& sql) const;
  Database& db() const { return *db_; }

  // Writes a file into the folder.
  void Write(const std::string& name, const std::string& bytes) const;

 private:
  std::filesystem::path dir_;
  std::string pg_name_;
  std::string pg_admin_;
  std::string connection_;
  std::unique_ptr<Database> db_;
};

// The command started in dir without waiting for it, so that a test can
// signal it (or start others beside it: tag names its output files);
// WaitTervolin collects what it printed and its exit.
struct RunningCommand {
  int pid = -1;
  std::filesystem::path out, err;
};
RunningCommand StartTervolin(const std::filesystem::path& dir, const std::vector<std::string>& args,
                             const std::string& tag = "started");
CommandRun WaitTervolin(const RunningCommand& running);

// The server details of a pg.info file (default: the one TERVOLIN_PG_INFO
// names), as a connection text for a database; empty when there is none.
std::string PgConnectionText(const std::string& database, const std::string& pg_info = {});

// A wells file of wells W1.. with the addresses 1:5, 1:6, ... and the
// parameters of a 1000 m well; names replace the default ones.
std::string WellsCsv(const std::vector<std::string>& names);

// A captured card of a full pump (fill 1) or fluid pound (fill < 1) at
// 2026-12-01 + day, hour:minute.
app::CaptureRecord CardRecord(uint16_t address, int day, int hour, int minute, float fill = 1);

// The counts of an ingest's summary line ("N cards: analysed N, stored N,
// already stored N, refused N, failed N"), which out starts with; nullopt
// when it does not.
struct IngestCounts {
  unsigned long cards = 0, analysed = 0, stored = 0, already = 0, refused = 0, failed = 0;
};
std::optional<IngestCounts> IngestCountsOf(const std::string& out);

// count cards of each address, one every 10 minutes.
std::vector<app::CaptureRecord> Cards(const std::vector<uint16_t>& addresses, int count);

}  // namespace tervolin::testing

#endif  // TERVOLIN_TESTS_APPS_APP_TEST_ENV_H_
