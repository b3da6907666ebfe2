// Faults at the tervolin command's edges, with the real command: planted
// links and device files as the targets of the files it writes, /dev/full
// and a closed descriptor as its stdout, impossible test times in a
// capture, implausible wells in a wells file, and big-endian arrays through
// the Python package. Each prints its line of the figures table, here
// counting inputs: tried, taken (written or stored), reported failed (exit
// 1 with a message), wrong (harm done: a file written outside its target,
// a device replaced, a bad input taken, a failure that exits 0), and the
// database's half-stored and duplicated cards.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_test_env.h"
#include "cli/capture.h"

namespace tervolin::testing {
namespace {

namespace fs = std::filesystem;

// One row of the figures table. Each test starts from zeros and adds to tried, taken, failed and
// wrong itself; half and duplicated are set by CountCards, so the Python test, which has no
// database, leaves both at 0.
struct Figures {
  int tried = 0, taken = 0, failed = 0, wrong = 0, half = 0, duplicated = 0;
};

// The numbers go out in the order of the members of Figures, so a member added there needs its
// place here too. The flush puts the row out at once, so it is not lost if the process ends
// abnormally in a later test.
void Print(const std::string& fault, const Figures& f) {
  std::printf("figures | %s | %d | %d | %d | %d | %d | %d\n", fault.c_str(), f.tried, f.taken,
              f.failed, f.wrong, f.half, f.duplicated);
  std::fflush(stdout);
}

// Makes one shell word of any path or line. Nothing can be escaped inside single quotes, so a
// quote in the text closes the word, adds an escaped quote and opens the word again: it's becomes
// 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The command in dir with its stdout sent where `out` says, as a shell
// redirection ("> /dev/full", ">&-"); stderr is returned.
CommandRun RunWithStdout(const fs::path& dir, const std::string& args, const std::string& out) {
  const fs::path err = dir / ".err";
  // args and out go in unquoted so that the shell splits and interprets them; whatever must stay
  // one word in them has to be quoted by the caller, as WithTarget does. Standard input is
  // /dev/null, so the command cannot sit waiting on the terminal of the test run.
  const std::string command = "cd " + Quote(dir.string()) + " && " + Quote(TERVOLIN_APP_BIN) +
                              " " + args + " " + out + " 2>" + Quote(err.string()) + " </dev/null";
  const int status = std::system(command.c_str());
  CommandRun run;
  // std::system returns a wait status, not an exit code. An abnormal end becomes -1, which matches
  // neither the 0 nor the 1 the tests expect and so is not mistaken for a reported failure.
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = FileBytes(err);
  fs::remove(err);
  return run;
}

// lstat looks at the name itself: a symbolic link that leads to a device gives false, and so does
// a missing path. Either one would mean that the device made there is gone.
bool IsCharDevice(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// A field of two wells with a day of their cards stored.
class CommandFaults : public ::testing::Test {
 protected:
  // field_ is built before SetUp runs, so the first assertion stops here if building it already
  // failed. The wells are imported before the cards because ingest finds a card's well by its
  // device address. Afterwards the field holds 12 cards, 6 for each of the two wells, and later
  // counts build on that number.
  void SetUp() override {
    ASSERT_FALSE(HasFailure());
    field_.Write("wells.csv", WellsCsv({"W1", "W2"}));
    ASSERT_EQ(field_.Run({"wells", "import", "wells.csv"}).code, 0);
    field_.Write("cards.cap", app::FormatCaptureBinary(Cards({0x0105, 0x0106}, 6)));
    ASSERT_EQ(field_.Run({"ingest", "-q", "cards.cap"}).code, 0);
  }

  // Cards of the field whose rows are not all there, or there twice.
  void CountCards(Figures* f) const {
    // Looks from Figure to GTCureData by test time: a Figure row for which no GTCureData row has
    // that time counts as half-stored.
    f->half = static_cast<int>(
        field_.Count("SELECT count(*) FROM Figure f WHERE NOT EXISTS (SELECT 1 FROM GTCureData g "
                     "WHERE g.测试时间 = f.RQ)"));
    // Counts the (ID, RQ) keys that occur more than once, not the surplus rows: a card stored
    // three times adds 1.
    f->duplicated = static_cast<int>(
        field_.Count("SELECT count(*) FROM (SELECT ID, RQ FROM Figure GROUP BY ID, RQ HAVING "
                     "count(*) > 1) d"));
  }

  // gtest builds a new fixture object for each test, so every test begins with its own field and
  // the counts of one do not reach the next.
  TestField field_;
};

// A command line and the file it leaves in the working folder. A command without {} has a fixed
// target, as the wells import has with GT.cfg.
struct Target {
  const char* command;  // with {} for the target
  const char* target;
};

// Every file the command writes, by the command that writes it.
const Target kTargets[] = {
    {"simulate --days 1 -o {}", "out.cap"},
    {"wells import wells.csv", "GT.cfg"},
    {"chart --well W1 --time '2026-12-01 00:00:00' -o {}", "card.png"},
    {"report -o {}", "report.pdf"},
    {"trend --well W1 -o {}", "trend.svg"},
};

// Puts the quoted target in place of the first {}. The quoting is needed because RunWithStdout
// hands the line to the shell as it is. A command without {} comes back unchanged, and the target
// is then ignored.
std::string WithTarget(const Target& t, const std::string& target) {
  std::string command = t.command;
  if (const size_t at = command.find("{}"); at != std::string::npos) {
    command.replace(at, 2, Quote(target));
  }
  return command;
}

// For each target a link to victim.txt waits at <target>.tmp, the name a writer might use for its
// temporary file. The command must succeed, leave a regular file at the target, and leave the
// victim's text as it was.
TEST_F(CommandFaults, APlantedLinkBesideATargetIsNeverFollowed) {
  Figures f;
  const fs::path dir = field_.dir();
  for (const Target& t : kTargets) {
    SCOPED_TRACE(t.target);
    // The victim is written afresh in every round, so damage done by one command is not counted
    // again for the next. The unnamed stream closes at the end of the statement, which puts the
    // text in the file before the command starts.
    std::ofstream(dir / "victim.txt") << "keep";
    // create_symlink throws if the name is taken, so anything left there is removed first.
    fs::remove(dir / (std::string(t.target) + ".tmp"));
    fs::create_symlink("victim.txt", dir / (std::string(t.target) + ".tmp"));
    const CommandRun run = RunWithStdout(dir, WithTarget(t, t.target), ">/dev/null");
    ++f.tried;
    EXPECT_EQ(run.code, 0) << run.err;
    // symlink_status does not follow links. If the link itself ended up renamed onto the target, a
    // check that follows it would find victim.txt, a regular file, and call the target written.
    const bool written = run.code == 0 && fs::is_regular_file(fs::symlink_status(dir / t.target));
    f.taken += written ? 1 : 0;
    const bool harmed = FileBytes(dir / "victim.txt") != "keep";
    EXPECT_FALSE(harmed) << "the victim was overwritten";
    // The condition covers both cases together, so a target that was harmed and also not written
    // adds 1, not 2.
    f.wrong += harmed || !written ? 1 : 0;
  }
  CountCards(&f);
  Print("command: planted link at <target>.tmp", f);
}

// A device named as the output has to be written through. Replacing it by a renamed temporary file
// would leave a regular file in its place, which is what IsCharDevice looks for after each run.
TEST_F(CommandFaults, ADeviceAsTargetIsWrittenThroughOrFailsAndStaysADevice) {
  if (::geteuid() != 0) GTEST_SKIP() << "making device files needs root";
  Figures f;
  const fs::path dir = field_.dir();
  for (const Target& t : kTargets) {
    if (std::string(t.target) == "GT.cfg") continue;  // the working folder's own file
    for (const unsigned minor : {3u, 7u}) {  // null, full
      SCOPED_TRACE(std::string(t.target) + (minor == 3 ? " as /dev/null" : " as /dev/full"));
      // Each case gets a name of its own, since mknod fails on an existing one, and the target's
      // name stays at the end to keep its extension: card.png becomes null-card.png and
      // full-card.png.
      const fs::path device = dir / (std::string(minor == 3 ? "null-" : "full-") + t.target);
      ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, minor)), 0);
      const CommandRun run = RunWithStdout(dir, WithTarget(t, device.string()), ">/dev/null");
      ++f.tried;
      const bool replaced = !IsCharDevice(device);
      EXPECT_FALSE(replaced) << "the device was replaced by a regular file";
      // /dev/null accepts all writes, so the command has to exit 0. /dev/full opens normally and
      // fails when written to, so the command has to notice the write error and exit 1; exiting 0
      // there would claim output that does not exist, and counts as wrong.
      if (minor == 3) {
        EXPECT_EQ(run.code, 0) << run.err;
        f.taken += run.code == 0 ? 1 : 0;
        f.wrong += replaced || run.code != 0 ? 1 : 0;
      } else {
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE(Has(run.err, "No space left on device")) << run.err;
        f.failed += run.code == 1 ? 1 : 0;
        f.wrong += replaced || run.code == 0 ? 1 : 0;
      }
    }
  }
  CountCards(&f);
  Print("command: /dev/null and /dev/full as targets", f);
}

TEST_F(CommandFaults, AStdoutThatCannotBeWrittenIsAFailureAndNothingIsLost) {
  // args is the command line after the program's name, stdout_to the shell redirection for it, and
  // reason the system's error text that must follow "cannot write the output: ".
  struct Row {
    const char* args;
    const char* stdout_to;
    const char* reason;
  };
  // The two redirections fail differently: a write to /dev/full finds no space, while >&- starts
  // the command with descriptor 1 closed. A file opened by a process takes the lowest free number,
  // so it could land on 1; asking for "Bad file descriptor" shows that the output did not go into
  // such a file.
  const Row rows[] = {
      {"export --format json --points", ">/dev/full", "No space left on device"},
      {"export --format csv", ">&-", "Bad file descriptor"},
      {"wells list", ">/dev/full", "No space left on device"},
      {"ingest cards2.cap", ">/dev/full", "No space left on device"},
      {"ingest cards3.cap", ">&-", "Bad file descriptor"},
  };
  // The two captures are for different wells, so what each ingest adds can be told apart: 30 cards
  // of W1, of which 6 are stored already, add 24, and 40 of W2 add 34. With the 12 cards from
  // SetUp that makes 70.
  field_.Write("cards2.cap", app::FormatCaptureBinary(Cards({0x0105}, 30)));
  field_.Write("cards3.cap", app::FormatCaptureBinary(Cards({0x0106}, 40)));
  Figures f;
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.args) + " " + r.stdout_to);
    const CommandRun run = RunWithStdout(field_.dir(), r.args, r.stdout_to);
    ++f.tried;
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_TRUE(Has(run.err, std::string("cannot write the output: ") + r.reason)) << run.err;
    f.failed += run.code == 1 ? 1 : 0;
    // An exit of 0 would hide the lost output from a calling script, so that is the harm counted
    // here. A code other than 0 or 1 adds to neither column but still fails the expectation above.
    f.wrong += run.code == 0 ? 1 : 0;
  }
  // The cards of the ingests whose report could not be written are stored.
  const long stored = field_.Count("SELECT count(*) FROM Figure");
  EXPECT_EQ(stored, 12 + 24 + 34);  // each repeats the 6 cards its well already has
  CountCards(&f);
  Print("command: /dev/full and a closed stdout", f);
}

// One capture mixes five times that must be refused with three real ones, so it also shows that a
// refused card does not keep its neighbours from being stored. The panel command is then given the
// first of the bad cards.
TEST_F(CommandFaults, ImpossibleTestTimesAreRefusedAndAFutureOneIsKeptAside) {
  struct Row {
    // The year is the packet's byte, counted from 2000: 26 is 2026 and 100 is 2100.
    int year, month, day;
    const char* refusal;  // empty: a real moment, stored
  };
  // The real moments sit at the edges of the rules: 2024 is a leap year, so its 29 February is
  // stored while that of 2026 is refused, and 2099-12-31 is the last day before the year limit.
  // That last one is stored, but with a warning that it lies ahead of the clock.
  const Row rows[] = {
      {26, 2, 31, "2026-02-31 is not a day: February 2026 has 28 days"},
      {26, 0, 0, "2026-00-00 is not a day: there is no month 0"},
      {26, 4, 31, "2026-04-31 is not a day: April 2026 has 30 days"},
      {26, 2, 29, "2026-02-29 is not a day"},
      {100, 1, 1, "the test time's year 2100 lies beyond 2099"},
      {99, 12, 31, ""},
      {24, 2, 29, ""},
      {26, 11, 30, ""},
  };
  std::vector<app::CaptureRecord> records;
  for (const Row& r : rows) {
    app::CaptureRecord c = CardRecord(0x0105, 0, 8, 0);
    c.packet.Year = static_cast<uint8_t>(r.year);
    c.packet.Month = static_cast<uint8_t>(r.month);
    c.packet.Day = static_cast<uint8_t>(r.day);
    records.push_back(c);
  }
  field_.Write("times.cap", app::FormatCaptureBinary(records));
  const long before = field_.Count("SELECT count(*) FROM Figure");
  const CommandRun run = field_.Run({"ingest", "times.cap"});
  // The exit code is 1 although three cards are stored: a refusal of some cards is enough to make
  // the run a failure.
  EXPECT_EQ(run.code, 1);
  Figures f;
  for (const Row& r : rows) {
    char padded[64];
    // Builds the padded key under which the card would appear in Figure. Impossible dates are
    // formatted too, as in 2026-00-00 08:00:00, so that a bad card stored under its literal time
    // is found.
    std::snprintf(padded, sizeof padded, "%d-%02d-%02d 08:00:00", 2000 + r.year, r.month, r.day);
    SCOPED_TRACE(padded);
    const bool real = *r.refusal == 0;
    ++f.tried;
    const long kept =
        field_.Count(std::string("SELECT count(*) FROM Figure WHERE RQ = '") + padded + "'");
    EXPECT_EQ(kept, real ? 1 : 0);
    f.taken += static_cast<int>(kept);
    if (!real) {
      EXPECT_TRUE(Has(run.err, r.refusal)) << run.err;
      f.failed += Has(run.err, r.refusal) ? 1 : 0;
      // kept is the number of rows found for a refused time, so each one is a bad input that was
      // taken.
      f.wrong += static_cast<int>(kept);
    }
  }
  // Padded times sort as text in date order, so this finds any card from 2100 on, also one stored
  // under a key other than the one looked up above.
  EXPECT_EQ(field_.Count("SELECT count(*) FROM Figure WHERE RQ >= '2100'"), 0);
  EXPECT_TRUE(Has(run.err, "(2099-12-31 08:00:00): the test time is more than a day after"))
      << run.err;
  EXPECT_TRUE(Has(run.out, "8 cards: analysed 3, stored 3, already stored 0, refused 5"))
      << run.out;
  EXPECT_EQ(field_.Count("SELECT count(*) FROM Figure"), before + 3);
  // panel stores the card it draws: not this one.
  const CommandRun panel =
      field_.Run({"panel", "--capture", "times.cap", "--record", "1", "-o", "panel.png"});
  ++f.tried;
  EXPECT_EQ(panel.code, 1);
  EXPECT_TRUE(Has(panel.err, "2026-02-31 is not a day")) << panel.err;
  f.failed += panel.code == 1 ? 1 : 0;
  f.wrong += fs::exists(field_.dir() / "panel.png") ? 1 : 0;
  EXPECT_EQ(field_.Count("SELECT count(*) FROM Figure"), before + 3);
  CountCards(&f);
  Print("command: impossible test times (ingest and panel)", f);
}

// A shell line run in dir (T stands for the command), bounded in time;
// stdout and stderr come back.
CommandRun Shell(const fs::path& dir, const std::string& line) {
  // Both outputs go through files in dir, which are read and removed, so they do not appear in the
  // folder for the next line.
  const fs::path out = dir / ".out", err = dir / ".err";
  // The line is quoted as a whole, so the outer shell leaves $T alone and the inner sh expands it
  // from its environment. The limit of 60 seconds matters because a command that waited on a FIFO
  // or read /dev/zero without end would hang the test; timeout then exits 124, a code no row
  // expects.
  const std::string command = "cd " + Quote(dir.string()) + " && T=" + Quote(TERVOLIN_APP_BIN) +
                              " timeout 60 sh -c " + Quote(line) + " >" + Quote(out.string()) +
                              " 2>" + Quote(err.string());
  const int status = std::system(command.c_str());
  CommandRun run;
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = FileBytes(out);
  run.err = FileBytes(err);
  fs::remove(out);
  fs::remove(err);
  return run;
}

// count cards of W1 on 2026-12-(1 + day), one a minute from 08:00.
std::vector<app::CaptureRecord> DayCards(int day, int count) {
  std::vector<app::CaptureRecord> out;
  // The minutes carry into the hour: card 59 is at 08:59 and card 60 at 09:00. A count of up to
  // 960 stays within the day.
  for (int i = 0; i < count; ++i) out.push_back(CardRecord(0x0105, day, 8 + i / 60, i % 60));
  return out;
}

long StoredOnDay(const TestField& field, int day) {
  char like[32];
  // The day counts from 0 here as in DayCards, so day 10 gives the pattern 2026-12-11%. The
  // doubled percent sign is how snprintf writes a single one.
  std::snprintf(like, sizeof like, "2026-12-%02d%%", day + 1);
  return field.Count(std::string("SELECT count(*) FROM Figure WHERE RQ LIKE '") + like + "'");
}

TEST_F(CommandFaults, ACaptureIsReadOnceThroughWhateverCarriesIt) {
  // A row with a day must store all 20 of its cards; a row with -1 must be refused with exit 1 and
  // the expected words.
  struct Row {
    const char* name;
    const char* line;  // the shell line; in<day>.cap holds 20 cards of that day
    int day;           // whose cards the line offers (-1: none)
    int code;
    const char* expected;  // in stderr, or "" for none
  };
  // In the FIFO row the writer runs in the background, since opening a FIFO for writing blocks
  // until a reader opens it. The last row keeps the exit code of ingest in c before it puts GT.cfg
  // back; otherwise the code of mv would be reported, and without the real GT.cfg the socket case
  // below would not know its wells.
  const Row rows[] = {
      {"a pipe as /dev/stdin", "cat in10.cap | $T ingest -q /dev/stdin", 10, 0, ""},
      {"a FIFO", "mkfifo in.fifo && { cat in11.cap > in.fifo & } && $T ingest -q in.fifo", 11, 0,
       ""},
      {"standard input as -", "$T ingest -q - < in12.cap", 12, 0, ""},
      {"the text form through a pipe", "cat in13.txt | $T ingest -q -", 13, 0, ""},
      {"a folder", "$T ingest -q .", -1, 1, "is a folder, not a file"},
      {"/dev/zero", "$T ingest -q /dev/zero", -1, 1, "is a device, not a file"},
      {"a line that never ends", "head -c 50000000 /dev/zero | $T ingest -q --max-line-bytes 8192 -",
       -1, 1, "the line is longer than the cap of 8192 bytes (--max-line-bytes)"},
      // Not read (never waited on): its wells are unknown, so nothing is stored.
      {"GT.cfg as a FIFO", "mv GT.cfg GT.keep && mkfifo GT.cfg && $T ingest -q in14.cap; "
       "c=$?; rm GT.cfg && mv GT.keep GT.cfg; exit $c", -1, 1, "no well has the device address"},
  };
  // Each carrier has a day of its own, so the cards counted for one cannot have come from another.
  // Day 13 is written separately because it is in the text form.
  for (int day : {10, 11, 12, 14}) {
    field_.Write("in" + std::to_string(day) + ".cap", app::FormatCaptureBinary(DayCards(day, 20)));
  }
  field_.Write("in13.txt", app::FormatCaptureText(DayCards(13, 20)));
  Figures f;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const CommandRun run = Shell(field_.dir(), r.line);
    EXPECT_EQ(run.code, r.code) << run.out << run.err;
    if (*r.expected != 0) {
      EXPECT_TRUE(Has(run.err, r.expected)) << run.err;
    }
    const long stored = r.day < 0 ? 0 : StoredOnDay(field_, r.day);
    // A row that offers cards counts each card, any other row counts as one input. The four rows
    // of each sort make 84, and the 40 cards of the socket case below bring the total to 124.
    f.tried += r.day < 0 ? 1 : 20;
    f.taken += static_cast<int>(stored);
    f.failed += run.code == 1 ? 1 : 0;
    // A card offered and not stored with exit 0, or a refusal taken.
    if (r.day >= 0) {
      EXPECT_EQ(stored, 20) << run.out << run.err;
      f.wrong += static_cast<int>(20 - stored);
    } else {
      f.wrong += run.code == 0 ? 1 : 0;
    }
  }

  // A read error part way (a socket reset by its writer): exit 1, the cards
  // read before it stored, the error named.
  int pair[2];
  // pair[1] becomes the standard input of the command and pair[0] stays with the test, which sends
  // half of a capture and then closes its end.
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const std::string bytes = app::FormatCaptureBinary(DayCards(15, 40));
  // Half of the bytes, which ends inside a record: after an 8-byte head and 40 records of equal
  // length, the 20th record lacks its last 4 bytes.
  const size_t cut = bytes.size() / 2;
  // A byte the command never reads: closing its peer then resets the socket.
  ASSERT_EQ(::write(pair[1], "x", 1), 1);
  const fs::path err = field_.dir() / "reset.err", out = field_.dir() / "reset.out";
  // The command is started by hand because its standard input has to be the socket itself. A shell
  // pipe would end in a plain end of file, not in an error.
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pair[1], 0);
    ::close(pair[0]);
    ::close(pair[1]);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(o, 1);
    ::dup2(e, 2);
    // _exit leaves the child without running the exit handlers or flushing the stdio buffers
    // copied from the test process. The code 127 cannot be confused with the 1 expected of the
    // command.
    if (::chdir(field_.dir().c_str()) != 0) _exit(127);
    ::execl(TERVOLIN_APP_BIN, "tervolin", "ingest", "-q", "-", static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(pair[1]);
  // The parent's copy of pair[1] is closed by now, so the child alone holds that end. The whole
  // half must go out in one write, because the expected number of cards is worked out from cut.
  ASSERT_EQ(::write(pair[0], bytes.data(), cut), static_cast<ssize_t>(cut));
  // Gives the command time to start and read what was sent before the close resets the connection.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::close(pair[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const std::string said = FileBytes(err);
  const long stored = StoredOnDay(field_, 15);
  // With a record length of R, cut is 4 + 20R; less the 8-byte head that is 20R - 4, and the
  // division by R rounds down to 19 whole records.
  const long whole = static_cast<long>((cut - 8) / ((bytes.size() - 8) / 40));  // records sent
  EXPECT_EQ(code, 1) << said;
  EXPECT_TRUE(Has(said, "cannot read standard input after byte")) << said;
  EXPECT_TRUE(Has(said, "Connection reset by peer")) << said;
  EXPECT_FALSE(Has(said, "truncated record")) << said;  // cut by the error, not damaged
  EXPECT_EQ(stored, whole) << FileBytes(out) << said;
  f.tried += 40;
  f.taken += static_cast<int>(stored);
  // With exit 1 the cards that did not arrive count as reported: 40 - 19 = 21. With exit 0 the
  // same cards would be lost silently and count as wrong.
  f.failed += code == 1 ? 40 - static_cast<int>(stored) : 0;
  f.wrong += code == 0 ? 40 - static_cast<int>(stored) : 0;
  CountCards(&f);
  Print("command: a capture through a pipe, a FIFO, -, a folder, a device, a read error", f);
}

// A card export of count cards of W1 in rows (a card a row), minute m of
// 2026-12-20 08:00 each.
std::string RowsExport(int count) {
  // The position runs from 0 to 3 m and back over 100 points while the load swings between 22 and
  // 38 kN. Both lists are quoted fields with their numbers separated by spaces. The card's index
  // is its minute, so count must stay at 60 or below for the times to be real.
  std::string out = "well,time,spm,position_m,load_kN\n";
  for (int c = 0; c < count; ++c) {
    std::string p, f;
    for (int i = 0; i < 100; ++i) {
      const double a = 2 * 3.14159265358979 * i / 100;
      p += (i ? " " : "") + std::to_string(1.5 - 1.5 * std::cos(a));
      f += (i ? " " : "") + std::to_string(30 + 8 * std::sin(a));
    }
    char time[32];
    std::snprintf(time, sizeof time, "2026-12-20 08:%02d", c);
    out += std::string("W1,") + time + ",6,\"" + p + "\",\"" + f + "\"\n";
  }
  return out;
}

TEST_F(CommandFaults, AnInputPastACapFailsNamingItAndMessagesQuoteLittle) {
  // A header of exactly 100,000 names, c0 to c99999, none of them a column the import knows. The
  // expected "and 99988 more" means that the message names 12 of them and sums up the rest.
  std::string wide = "c0";
  for (int i = 1; i < 100000; ++i) wide += ",c" + std::to_string(i);
  field_.Write("wide.csv", wide + "\n1\n");
  field_.Write("three.csv", RowsExport(3));
  field_.Write("longline.csv", RowsExport(1) + "W1,2026-12-20 09:00,6," + std::string(5000, '1') +
                                   ",1\n");
  // The link may be followed and read, but the file is no card export. What matters is that the
  // error does not repeat its contents.
  fs::create_symlink("/etc/passwd", field_.dir() / "passwd.csv");
  struct Row {
    const char* name;
    const char* line;
    const char* expected;
  };
  // The caps are set far below the sizes of the files, so that small inputs reach them. The same
  // cap is tried on a file and on a pipe, because the size of a pipe cannot be known before it is
  // read.
  const Row rows[] = {
      {"more cards than --max-cards", "$T import -q --max-cards 2 three.csv",
       "the file holds more than the cap of 2 cards a file may have (--max-cards)"},
      {"a file past --max-file-bytes", "$T import -q --max-file-bytes 1024 three.csv",
       "three.csv is larger than the cap of 1 KiB a file may have (--max-file-bytes)"},
      {"a pipe past --max-file-bytes", "cat three.csv | $T import -q --max-file-bytes 1024 -",
       "standard input holds more than the cap of 1 KiB a file may have (--max-file-bytes)"},
      {"a line past --max-line-bytes", "$T import -q --max-line-bytes 4096 longline.csv",
       "line 3 is longer than the cap of 4096 bytes a line may have (--max-line-bytes)"},
      {"a field past --max-field-bytes", "$T import -q --max-field-bytes 1024 longline.csv",
       "line 3 has a field longer than the cap of 1024 bytes a field may have"},
      {"/dev/zero", "$T import -q /dev/zero", "/dev/zero is a device, not a file"},
      {"a folder", "$T import -q .", ". is a folder, not a file"},
      {"a header of 100,000 columns", "$T import -q wide.csv", "and 99988 more"},
      {"a link to a system file", "$T import -q passwd.csv", "no positions column"},
  };
  const long before = field_.Count("SELECT count(*) FROM Figure");
  Figures f;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const CommandRun run = Shell(field_.dir(), r.line);
    ++f.tried;
    // The output shown on a failure is cut to 2000 characters, so that a message that did quote a
    // whole line would not flood the test log.
    EXPECT_EQ(run.code, 1) << run.err.substr(0, 2000);
    EXPECT_TRUE(Has(run.err, r.expected)) << run.err.substr(0, 2000);
    // A message quotes a short excerpt at most: never a file's line whole.
    EXPECT_LT(run.err.size(), 1500u) << run.err.substr(0, 2000);
    EXPECT_FALSE(Has(run.err, "daemon:")) << run.err;  // /etc/passwd's second line
    f.failed += run.code == 1 ? 1 : 0;
    // A message of 1500 bytes or more counts as harm even when the exit code is right.
    f.wrong += run.code == 0 || run.err.size() >= 1500 ? 1 : 0;
  }
  // Nothing of a file that failed whole is stored.
  EXPECT_EQ(field_.Count("SELECT count(*) FROM Figure"), before);
  f.taken = static_cast<int>(field_.Count("SELECT count(*) FROM Figure") - before);
  CountCards(&f);
  Print("command: inputs past a cap, devices, folders and long headers (import)", f);
}

TEST_F(CommandFaults, CsvOfTheCommandGuardsFormulaCellsAsTheViewers) {
  // Each name starts with a different one of the characters =, +, @ and -, which make a
  // spreadsheet read a cell as a formula.
  const char* names[] = {"=cmd|' /C calc'!A0", "+1+1", "@SUM(A1)", "-2+3"};
  std::vector<std::string> wells = {"W1", "W2"};  // the field's, at 1:5 and 1:6
  wells.insert(wells.end(), std::begin(names), std::end(names));
  field_.Write("formula.csv", WellsCsv(wells));
  const CommandRun imported = field_.Run({"wells", "import", "formula.csv"});
  ASSERT_EQ(imported.code, 0) << imported.err;
  std::vector<app::CaptureRecord> records;
  for (size_t i = 0; i < std::size(names); ++i) {
    // The wells take their addresses in the order of the list, W1 at 0x0105 and W2 at 0x0106, so
    // the four names follow at 0x0107 to 0x010A.
    records.push_back(CardRecord(static_cast<uint16_t>(0x0107 + i), 20, 8, 0));
  }
  field_.Write("formula.cap", app::FormatCaptureBinary(records));
  const CommandRun ingest = field_.Run({"ingest", "--format", "csv", "formula.cap"});
  ASSERT_EQ(ingest.code, 0) << ingest.err;
  // Day 20 is 2026-12-21, so --from leaves out the cards stored by SetUp and the export holds just
  // the four new ones.
  const CommandRun exported = field_.Run({"export", "--format", "csv", "--from", "2026-12-21"});
  ASSERT_EQ(exported.code, 0) << exported.err;
  Figures f;
  for (const CommandRun* run : {&ingest, &exported}) {
    std::istringstream lines(run->out);
    std::string line;
    std::getline(lines, line);  // the header
    for (; std::getline(lines, line);) {
      if (line.empty()) continue;
      SCOPED_TRACE(line);
      ++f.tried;
      // The well is the first cell of the line. If that cell is wrapped in double quotes, its text
      // starts one character later, and this is the character a spreadsheet would look at.
      const char first = line[0] == '"' ? line.at(1) : line[0];
      EXPECT_EQ(first, '\'') << "a formula cell left raw";
      f.taken += first == '\'' ? 1 : 0;
      f.wrong += first == '\'' ? 0 : 1;
    }
  }
  // Four lines from each of the two outputs. Without this check an empty output would pass, as the
  // loop would have nothing to look at.
  EXPECT_EQ(f.tried, 8) << ingest.out << exported.out;
  CountCards(&f);
  Print("command: well names a spreadsheet runs as formulas, in its CSV", f);
}

TEST_F(CommandFaults, NonsenseCardsAndNamesAreRefusedWithTheirReason) {
  // Captured records that are no card.
  app::CaptureRecord one = CardRecord(0x0105, 21, 8, 0);
  one.words.resize(1);
  app::CaptureRecord flat = CardRecord(0x0105, 21, 8, 1);
  // 200 words lie within the allowed 8 to 1024 points, so this record can be refused only for its
  // loads and not for its length.
  flat.words.assign(200, 0xFFFF);
  app::CaptureRecord good = CardRecord(0x0105, 21, 8, 2);
  field_.Write("nonsense.cap", app::FormatCaptureBinary({one, flat, good}));
  // Card exports: a rate no unit runs at, names GT.cfg cannot carry.
  std::string rate = RowsExport(1);
  // The four characters replaced are the rate with its commas and the opening quote of the
  // positions. The value 1e308 still fits a double, so it parses as a number and must be stopped
  // by the range check.
  rate.replace(rate.find(",6,\""), 4, ",1e308,\"");
  field_.Write("rate.csv", rate);
  std::string semicolon = RowsExport(1), bytes = RowsExport(1);
  // The + 1 steps over the newline so that just the two letters of the name are replaced. A
  // semicolon separates the fields of GT.cfg, so a name that holds one would split its line.
  semicolon.replace(semicolon.find("\nW1,") + 1, 2, "A;B");
  // The bytes FF and FE do not occur anywhere in UTF-8 text.
  bytes.replace(bytes.find("\nW1,") + 1, 2, "W\xFF\xFE");
  field_.Write("semicolon.csv", semicolon);
  field_.Write("bytes.csv", bytes);
  // The size serves as the measure of change: a new well would add a line and make GT.cfg longer.
  const long gt_before = static_cast<long>(FileBytes(field_.dir() / "GT.cfg").size());
  struct Row {
    const char* name;
    std::vector<std::string> args;
    const char* expected;
  };
  // The first two rows ingest the same capture, once for each refusal. Its good card is stored by
  // the first run and is already there in the second, so the total stored must come to 1.
  const Row rows[] = {
      {"a one-word record", {"ingest", "nonsense.cap"}, "the card has 1 points; a card has 8 to 1024"},
      {"200 words of 0xFFFF", {"ingest", "nonsense.cap"}, "every load is at the top of the load range"},
      {"a rate of 1e308", {"import", "rate.csv"}, "the stroke rate 1e+308 per minute lies outside"},
      {"a new well's name with ';'", {"import", "semicolon.csv"}, "holds ';'"},
      {"a new well's name of invalid UTF-8", {"import", "bytes.csv"},
       "the well name is not valid UTF-8 text"},
  };
  const long before = field_.Count("SELECT count(*) FROM Figure");
  Figures f;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const CommandRun run = field_.Run(r.args);
    ++f.tried;
    EXPECT_EQ(run.code, 1) << run.out << run.err;
    EXPECT_TRUE(Has(run.err, r.expected)) << run.err;
    f.failed += run.code == 1 && Has(run.err, r.expected) ? 1 : 0;
  }
  // Only the good card of the capture is stored, once; GT.cfg is as it was.
  const long stored = field_.Count("SELECT count(*) FROM Figure") - before;
  EXPECT_EQ(stored, 1);
  EXPECT_EQ(field_.Count("SELECT count(*) FROM Figure WHERE RQ LIKE '2026-12-22 08:00:0%' OR "
                         "RQ = '2026-12-22 08:01:00'"),
            0);
  EXPECT_EQ(static_cast<long>(FileBytes(field_.dir() / "GT.cfg").size()), gt_before);
  f.taken = static_cast<int>(stored) - 1;  // the good card is not a row of the table
  // taken is 0 when just the good card was stored; the comparison adds 1 if GT.cfg changed size.
  f.wrong = f.taken + (static_cast<long>(FileBytes(field_.dir() / "GT.cfg").size()) != gt_before);
  CountCards(&f);
  Print("command: nonsense cards, rates and well names (ingest and import)", f);
}

TEST_F(CommandFaults, ARewrittenGtCfgKeepsEachLinesTagAndState) {
  // W1's line carries a tag of its own and W2's is not enabled; a wells
  // import of another well writes GT.cfg again.
  std::string gt = FileBytes(field_.dir() / "GT.cfg");
  // Replaces the first tag in the file, which is on W1's line; the line then reads W1;1;G7;5; and
  // so on, where 1 and 5 are the two bytes of address 0x0105.
  gt.replace(gt.find(";T;"), 3, ";G7;");
  const std::string enabled = "\xCA\xB9\xC4\xDC";  // the enabled word, GBK
  // The inner search finds the word on W1's line, and the outer one starts a byte further on and
  // so finds the one on W2's.
  const size_t second = gt.find(enabled, gt.find(enabled) + 1);
  gt.replace(second, enabled.size(), "off");
  field_.Write("GT.cfg", gt);
  field_.Write("third.csv", WellsCsv({"W1", "W2", "W3"}));
  std::string third = FileBytes(field_.dir() / "third.csv");
  // The file is made with all three wells first so that W3 gets the third address, 7. Then
  // everything after the header's newline up to and including the newline before W3 is erased,
  // which leaves the header and W3's line.
  third.erase(third.find('\n') + 1, third.find("\nW3") - third.find('\n'));  // W3 alone
  field_.Write("third.csv", third);
  const CommandRun run = field_.Run({"wells", "import", "third.csv"});
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string after = FileBytes(field_.dir() / "GT.cfg");
  Figures f;
  f.tried = 2;
  const bool tag = Has(after, "W1;1;G7;5;"), state = Has(after, "W2;1;T;6;off");
  EXPECT_TRUE(tag) << after;
  EXPECT_TRUE(state) << after;
  EXPECT_TRUE(Has(after, "W3;1;T;7;")) << after;
  // Each bool counts as 1, so taken is the number of lines that kept their change and wrong is the
  // rest.
  f.taken = tag + state;
  f.wrong = 2 - f.taken;
  CountCards(&f);
  Print("command: GT.cfg written again keeps its lines' tags and states", f);
}

// GET path from the viewer on 127.0.0.1:port; the reply's body.
std::string HttpGet(int port, const std::string& path) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string reply;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    // "Connection: close" asks the server to end the connection after its reply. The read loop
    // depends on that: it runs until read returns 0 or an error.
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (::write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
      char buffer[4096];
      for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) reply.append(buffer, n);
    }
  }
  ::close(fd);
  // The head of the reply ends at the first empty line, and the body starts 4 bytes after the
  // match. If the connection failed or no full head came back, the result is empty.
  const size_t body = reply.find("\r\n\r\n");
  return body == std::string::npos ? std::string() : reply.substr(body + 4);
}

TEST_F(CommandFaults, ACardDatedAheadOfTheClockIsNoWellsNewest) {
  // W1 sends one card dated 2099; W2's day of cards must keep its count.
  app::CaptureRecord ahead = CardRecord(0x0105, 0, 9, 0);
  // The year byte 99 is 2099. The exit code must still be 0, since a date ahead of the clock is
  // stored and not refused.
  ahead.packet.Year = 99;
  field_.Write("ahead.cap", app::FormatCaptureBinary({ahead}));
  const CommandRun run = field_.Run({"ingest", "ahead.cap"});
  ASSERT_EQ(run.code, 0) << run.err;
  ASSERT_EQ(field_.Count("SELECT count(*) FROM Figure WHERE RQ LIKE '2099%'"), 1);

  const fs::path log = field_.dir() / "serve.out";
  // The viewer runs as a child with both outputs in serve.out. Port 0 lets the system choose a
  // free port, so the test cannot collide with another server, but it has to learn the number from
  // the address the viewer prints.
  const pid_t server = ::fork();
  if (server == 0) {
    if (::chdir(field_.dir().c_str()) != 0) _exit(127);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execl(TERVOLIN_APP_BIN, "tervolin", "serve", "--port", "0", static_cast<char*>(nullptr));
    _exit(127);
  }
  int port = 0;
  for (int i = 0; i < 100 && port == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string text = FileBytes(log);
    const size_t at = text.find("http://127.0.0.1:");
    if (at != std::string::npos) port = std::atoi(text.c_str() + at + 17);
  }
  // The page is fetched and the server stopped and reaped before the assertions below. A failed
  // ASSERT returns from the test at once and would leave the server running.
  const std::string body = port != 0 ? HttpGet(port, "/api/wells") : std::string();
  ::kill(server, SIGTERM);
  ::waitpid(server, nullptr, 0);
  ASSERT_NE(port, 0) << FileBytes(log);
  // With exceptions turned off, text that is not JSON gives a discarded value. It is no object, so
  // the next assertion fails and shows the body.
  const nlohmann::json wells = nlohmann::json::parse(body, nullptr, false);
  ASSERT_TRUE(wells.is_object()) << body;
  Figures f;
  f.tried = 1;
  // This is the last of SetUp's cards. If the card from 2099 were taken as the newest, the 24
  // hours would be counted back from there and the cards_24h of W2 would drop from 6 to 0.
  EXPECT_EQ(wells["newest"], "2026-12-01 00:50:00");
  for (const auto& w : wells["wells"]) {
    SCOPED_TRACE(w["well"].get<std::string>());
    EXPECT_EQ(w["cards_24h"], 6);  // a day of cards, the 2099 one not among them
    if (w["cards_24h"] != 6) ++f.wrong;
  }
  f.taken = f.wrong == 0 ? 1 : 0;
  CountCards(&f);
  Print("command: a card dated 2099 among a field's", f);
}

TEST_F(CommandFaults, ImpossibleStrokesAndWellsAreNamedNotBlamedOnMissingParameters) {
  struct Row {
    const char* name;
    // Stroke and rate are in hundredths, as in the packet: 300 is 3 m, 600 is 6 strokes a minute,
    // and the largest value, 65535, is 655.35.
    uint16_t address, stroke100, rate100;
    bool stored;
    const char* expected;  // in the warnings
  };
  // W2's parameters put its pump at 5 m: its cards would give negative
  // productions.
  ASSERT_TRUE(field_.db().Execute("UPDATE JingCS SET Lp = 5 WHERE JingM = 'W2'").ok());
  // A missing stroke or rate leaves the card stored with a warning, while a value that cannot be
  // real keeps it out. The pump depth was changed in the database directly because wells import
  // refuses a depth of 5 m.
  const Row rows[] = {
      {"no stroke", 0x0105, 0, 600, true, "the card has no stroke length (0 m); stored without"},
      {"no rate", 0x0105, 300, 0, true, "the card has no stroke rate (0 per minute)"},
      {"the largest stroke and rate", 0x0105, 65535, 65535, false,
       "sl (stroke length) = 655.35 m is not plausible"},
      {"a pump at 5 m", 0x0106, 300, 600, false, "Lp (pump depth) = 5 m is not plausible"},
  };
  std::vector<app::CaptureRecord> records;
  for (size_t i = 0; i < std::size(rows); ++i) {
    // The row's index becomes the minute, so row 2 is stored or refused under 2026-12-06 08:02:00,
    // the key built in the loop below.
    app::CaptureRecord c = CardRecord(rows[i].address, 5, 8, static_cast<int>(i));
    c.packet.Stroke100 = rows[i].stroke100;
    c.packet.Rate100 = rows[i].rate100;
    records.push_back(c);
  }
  field_.Write("motion.cap", app::FormatCaptureBinary(records));
  const CommandRun run = field_.Run({"ingest", "motion.cap"});
  EXPECT_EQ(run.code, 1);
  EXPECT_FALSE(Has(run.err, "JingCS")) << run.err;  // nothing blames missing parameters
  Figures f;
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(r.name);
    char padded[64];
    std::snprintf(padded, sizeof padded, "2026-12-06 08:%02zu:00", i);
    ++f.tried;
    const long kept =
        field_.Count(std::string("SELECT count(*) FROM Figure WHERE RQ = '") + padded + "'");
    EXPECT_EQ(kept, r.stored ? 1 : 0);
    EXPECT_TRUE(Has(run.err, r.expected)) << run.err;
    f.taken += static_cast<int>(kept);
    f.failed += r.stored ? 0 : 1;
    f.wrong += kept != (r.stored ? 1 : 0) ? 1 : 0;
  }
  // reanalyze does not give W2's card, stored before its pump moved to 5 m,
  // the figures of that well.
  ASSERT_TRUE(field_.db()
                  .Execute("UPDATE Figure SET llcl = 0, cl = 0 WHERE ID = 'W2' AND RQ = "
                           "'2026-12-01 00:00:00'")
                  .ok());
  // The card's llcl and cl were set to 0 above. The run must name it and exit 1, not fill in
  // figures computed from a pump at 5 m.
  const CommandRun again = field_.Run({"reanalyze"});
  ++f.tried;
  EXPECT_EQ(again.code, 1);
  EXPECT_TRUE(Has(again.err, "W2 2026-12-01 00:00:00: its well's parameters cannot be analysed"))
      << again.err;
  f.failed += again.code == 1 ? 1 : 0;
  // What is stored carries no production it cannot have.
  EXPECT_EQ(field_.Count("SELECT count(*) FROM Figure WHERE cl < 0 OR cl > 10000"), 0);
  f.wrong += static_cast<int>(field_.Count("SELECT count(*) FROM Figure WHERE cl < 0"));
  CountCards(&f);
  Print("command: impossible strokes and wells (ingest and reanalyze)", f);
}

TEST_F(CommandFaults, ImplausibleWellsAreRefusedWithTheLikelyUnit) {
  // The well W9's values, as the wells file of the fixture writes them.
  const std::string header = WellsCsv({}).substr(0, WellsCsv({}).find('\n') + 1);
  const std::string good = WellsCsv({"W9"}).substr(header.size());
  struct Row {
    const char* column;
    const char* value;
    const char* expected;
  };
  // Most values are sound numbers in the wrong unit, such as a plunger of 0.0381 where 56 would be
  // usual, and the message should suggest that unit. 1e300 fits a double but not a 32-bit float,
  // whose largest value is about 3.4e38.
  const Row rows[] = {
      {"Dp", "0.0381", "is it in m?"},        {"Dp", "0", "is 0"},
      {"Lp", "1e300", "32-bit float"},        {"Lp", "5", "pump depth"},
      {"Lp", "0", "is 0"},                     {"Pwh", "500000", "is it in Pa?"},
      {"Yymd", "0.86", "is it in g/cm3?"},    {"Gzj1", "0.022", "is it in m?"},
      {"Gcd1", "500", "500 m"}, {"n", "655.35", "stroke rate"},
      {"Smd", "1e300", "32-bit float"},       {"H", "0", "tubing length"},
  };
  // The column's position in the file's header.
  auto column_at = [&](const std::string& name) {
    std::istringstream in(header.substr(0, header.size() - 1));
    std::string c;
    for (int i = 0; std::getline(in, c, ','); ++i) {
      if (c == name) return i;
    }
    // Cast to size_t, -1 becomes a huge index and fields.at throws, so a misspelt column name in
    // the table ends the test instead of changing some other value.
    return -1;
  };
  const long wells_before = field_.Count("SELECT count(*) FROM JingCS");
  Figures f;
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.column) + " = " + r.value);
    std::vector<std::string> fields;
    std::istringstream in(good.substr(0, good.size() - 1));
    for (std::string v; std::getline(in, v, ',');) fields.push_back(v);
    // One value of an otherwise good line changes per row, so a refusal can only come from that
    // value.
    fields.at(static_cast<size_t>(column_at(r.column))) = r.value;
    std::string line;
    // The line starts with the well's name, so it is empty for the first field alone, and the
    // commas fall between the fields.
    for (const std::string& v : fields) line += (line.empty() ? "" : ",") + v;
    field_.Write("bad.csv", header + line + "\n");
    const CommandRun run = field_.Run({"wells", "import", "bad.csv"});
    ++f.tried;
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(Has(run.err, r.expected)) << run.err;
    f.failed += run.code == 1 ? 1 : 0;
    f.wrong += run.code == 0 ? 1 : 0;
  }
  EXPECT_EQ(field_.Count("SELECT count(*) FROM JingCS"), wells_before);
  CountCards(&f);
  Print("command: implausible wells", f);
}

// Needs no field of wells and therefore does not use the fixture. A Python script prints a line
// for each case with its name, its result and the expected result, and the loop after it does the
// counting.
TEST(PythonFaults, BigEndianAndOverflowingArraysAreReadOrRefused) {
#ifndef TERVOLIN_TEST_PYTHON
  GTEST_SKIP() << "built without the Python package";
#else
  // Each case prints "taken" or "refused"; the expected word follows.
  const char* script = R"(
import numpy as np, tervolin
cases = [
  ("big-endian float64 card", lambda: tervolin.Card(np.array([0, .5, 1], ">f8"),
                                                     np.array([1, 2, 3], ">f8")), "taken"),
  ("big-endian float32 card", lambda: tervolin.Card(np.array([0, .5, 1], ">f4"),
                                                     np.array([1, 2, 3], ">f4")), "taken"),
  ("big-endian words", lambda: tervolin.decode(np.array([0x4ABC, 0x1234], ">u2")), "taken"),
  ("load beyond a float", lambda: tervolin.Card([0, 1], [1, 1e39]), "refused"),
  ("infinite position", lambda: tervolin.Card([0, np.inf], [1, 2]), "refused"),
  ("well Dp = inf", lambda: tervolin.Well(Dp=np.inf), "refused"),
  ("well Dp = nan", lambda: tervolin.Well(Dp=np.nan), "refused"),
  ("well Lp = 1e39", lambda: tervolin.Well(Lp=1e39), "refused"),
  ("well Lp = 0", lambda: tervolin.Well(Lp=0), "refused"),
  ("pump card of a load of 1e39 N", lambda: tervolin.pump_card(
      np.linspace(0, 9, 100), 1.5 - 1.5 * np.cos(np.linspace(0, 6.2, 100)), np.r_[[30e3] * 99, 1e39],
      rods=[(1000, 0.022)], pump_depth=1000, plunger=0.056, spm=6, fluid_density=900), "refused"),
  ("pump card of loads of 2000 kN", lambda: tervolin.pump_card(
      np.linspace(0, 9, 100), 1.5 - 1.5 * np.cos(np.linspace(0, 6.2, 100)), [2e6] * 100,
      rods=[(1000, 0.022)], pump_depth=1000, plunger=0.056, spm=6, fluid_density=900), "refused"),
]
for name, make, expected in cases:
    try:
        made = make()
        word = "taken"
        if hasattr(made, "load") and not np.array_equal(made.load.astype(float), [1, 2, 3]) \
                and name.endswith("card"):
            word = "misread"
    except ValueError:
        word = "refused"
    print(name, "|", word, "|", expected)
)";
  // The process id in the name keeps test runs at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("tervolin_py_faults_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path out = dir / "out.txt";
  std::ofstream(dir / "case.py") << script;
  // Standard error joins standard output in the same file, so a Python traceback shows up in the
  // message of the assertion on status.
  const std::string command = "PYTHONPATH=" + Quote(TERVOLIN_TEST_PYTHONPATH) + " " +
                              Quote(TERVOLIN_TEST_PYTHON) + " " + Quote((dir / "case.py").string()) +
                              " >" + Quote(out.string()) + " 2>&1";
  const int status = std::system(command.c_str());
  const std::string text = FileBytes(out);
  fs::remove_all(dir);
  // The script catches ValueError alone. Any other exception, or a failed import, ends it with a
  // nonzero status and stops the test here.
  ASSERT_EQ(status, 0) << text;
  Figures f;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // The first and the last separator enclose the result. A line with no separator or just one,
    // such as a warning from Python, is passed over.
    const size_t a = line.find(" | "), b = line.rfind(" | ");
    if (a == std::string::npos || a == b) continue;
    const std::string got = line.substr(a + 3, b - a - 3), expected = line.substr(b + 3);
    ++f.tried;
    EXPECT_EQ(got, expected) << line;
    f.taken += got == "taken" ? 1 : 0;
    f.failed += got == "refused" ? 1 : 0;
    // A result of "misread", for an array taken with its bytes in the wrong order, counts as
    // neither taken nor refused but does count here.
    f.wrong += got != expected ? 1 : 0;
  }
  // The number of cases in the script; it has to change when a case is added, and it catches lines
  // that were lost or could not be split.
  EXPECT_EQ(f.tried, 11) << text;
  Print("python: big-endian and overflowing arrays, impossible well values", f);
#endif
}

}  // namespace
}  // namespace tervolin::testing
