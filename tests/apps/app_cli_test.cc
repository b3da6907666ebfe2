// The command line as people get it wrong, run as a process: the exit code
// and the one message each mistake gets (mistyped commands and options,
// bad values, no field folder, an empty selection, a reader that goes
// away), and pictures of exactly the size asked for that say what they
// show.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app_test_env.h"

namespace tervolin::testing {
namespace {

using app::FormatCaptureBinary;

// Joins four bytes at `at`, highest first, so 00 00 03 20 gives 0x320 = 800. The caller must make
// sure that `at + 4` bytes exist, since `b[at + i]` checks nothing.
unsigned BigEndian32(const std::string& b, size_t at) {
  unsigned v = 0;
  // The cast comes before the OR because a plain char may be signed: a byte such as 0x90 would
  // otherwise widen to a negative number and set the higher bits of `v`.
  for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

// What no message may show: the parser's own words.
void ExpectNoParserInternals(const CommandRun& run) {
  // These are matched as plain substrings anywhere in stderr, so a message of the program's own
  // that used an arrow would fail here too.
  for (const char* internal :
       {"FAILED", "->", "Run with --help", "A subcommand is required", "The following argument"}) {
    EXPECT_FALSE(Has(run.err, internal)) << run.err;
  }
}

// Runs a table of wrong command lines against one field that holds three cards of W1, then checks
// that none of them left a file or a row behind.
TEST(CommandLine, EachMistakeGetsItsCodeAndOneClearMessage) {
  TestField field;
  ASSERT_FALSE(HasFailure());
  field.Write("wells.csv", WellsCsv({"W1", "W2"}));
  ASSERT_EQ(field.Run({"wells", "import", "wells.csv"}).code, 0);
  field.Write("cards.cap", FormatCaptureBinary(Cards({0x0105}, 3)));
  // 0x0999 is 2457, or 9:153 as high and low byte (9 * 256 + 153). The wells file gives no well
  // that address, which the panel case relies on.
  field.Write("stray.cap", FormatCaptureBinary({CardRecord(0x0999, 6, 0, 0)}));
  ASSERT_EQ(field.Run({"ingest", "--quiet", "cards.cap"}).code, 0);
  // `message` is a part of the expected stderr, not the whole of it. Code 2 goes with a command
  // line that is itself wrong, code 1 with a well-formed one that finds nothing to work on.
  const struct {
    std::vector<std::string> args;
    int code;
    const char* message;  // in stderr
  } cases[] = {
      {{"chrat", "--well", "W1"}, 2, "unknown command 'chrat'; did you mean 'chart'?"},
      {{"exprot"}, 2, "did you mean 'export'?"},
      {{"wells", "improt", "wells.csv"},
       2,
       "unknown command 'improt' of tervolin wells; did you "
       "mean 'import'?"},
      {{"frobnicate"}, 2, "unknown command 'frobnicate'; the commands are init, wells"},
      {{}, 2, "tervolin needs a command: init, wells"},
      {{"wells"}, 2, "tervolin wells needs a command: import, add, template or list"},
      {{"export", "--fromm", "2026-12-01"},
       2,
       "unknown option --fromm of tervolin export; did "
       "you mean --from?"},
      {{"export", "--format", "xml"}, 2, "--format: 'xml' is not table, csv or json"},
      {{"ingest", "--format", "jsn", "cards.cap"},
       2,
       "'jsn' is not table, csv or json; did you "
       "mean json?"},
      {{"chart", "--well", "W1", "--time", "2026-12-01 25:00", "-o", "x.png"},
       2,
       "--time: the time '2026-12-01 25:00'"},
      {{"chart", "--well", "W1", "--time", "2026-12-01", "--width", "80x", "-o", "x.png"},
       2,
       "--width: '80x' is not a whole number from 100 to 8000"},
      {{"simulate", "--days", "0", "-o", "x.cap"}, 2, "--days: '0' is not a whole number"},
      {{"decode", "12G4"}, 2, "'12G4' is not a 16-bit hexadecimal word"},
      {{"well", "1:999"}, 2, "the address '1:999' is not"},
      {{"report", "--paper", "a3", "-o", "r.pdf"}, 2, "--paper: 'a3' is not a4 or letter"},
      {{"ingest"}, 2, "tervolin ingest: files is required"},
      {{"trend", "--well", "K-999", "-o", "t.png"}, 1, "no stored card matches well K-999"},
      {{"report", "--well", "K-999", "-o", "r.png"}, 1, "no stored card matches well K-999"},
      {{"report", "--from", "2030-01-01", "-o", "r.pdf"},
       1,
       "no stored card matches from "
       "2030-01-01"},
      {{"panel", "--capture", "stray.cap", "-o", "p.png"},
       1,
       "stray.cap record 1: no well has the device address 2457 (9:153) in GT.cfg"},
      {{"ingest", "--bogus", "cards.cap"}, 2, "unknown option --bogus"},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const CommandRun run = field.Run(c.args);
    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_TRUE(Has(run.err, "tervolin: error: ")) << run.err;
    EXPECT_TRUE(Has(run.err, c.message)) << run.err;
    // One newline means one line: a usage text or a second message after the error would raise the
    // count.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    ExpectNoParserInternals(run);
  }
  for (const char* left : {"x.png", "t.png", "r.png", "r.pdf", "p.png", "x.cap"}) {
    EXPECT_FALSE(std::filesystem::exists(field.dir() / left)) << left;
  }
  // The three rows are those ingested from cards.cap before the table ran. A fourth would mean
  // that the panel had stored the stray card before refusing it.
  EXPECT_EQ(field.Count("SELECT count(*) FROM Figure"), 3);  // the panel stored nothing

  const CommandRun version = field.Run({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_TRUE(Has(version.out, "tervolin ") && Has(version.out, "(libtervolin ")) << version.out;
  const CommandRun help = field.Run({"simulate", "--help"});
  EXPECT_EQ(help.code, 0);
  // The help prints an option's type and its default together, so changing a default in the
  // program means changing it here as well.
  for (const char* shown : {"--days UINT=7", "--cards-per-day UINT=24", "--seed UINT=1",
                            "--start TEXT:TIME=2026-12-01"}) {
    EXPECT_TRUE(Has(help.out, shown)) << shown << "\n" << help.out;
  }
}

// Runs commands in an empty folder. The input files they name are missing too, so the expected
// message also proves that the field is checked before the inputs are opened.
TEST(CommandLine, EveryCommandOfAFieldSaysWhenThereIsNone) {
  // The process id in the name keeps test processes that run side by side out of each other's
  // folder.
  const std::filesystem::path empty =
      std::filesystem::temp_directory_path() / ("tervolin-nofield-" + std::to_string(getpid()));
  std::filesystem::create_directories(empty);
  const std::vector<std::vector<std::string>> commands = {
      {"wells", "list"},
      {"wells", "import", "wells.csv"},
      {"import", "cards.csv"},
      {"well", "1:5"},
      {"simulate", "-o", "x.cap"},
      {"ingest", "x.cap"},
      {"export"},
      {"chart", "--well", "W1", "--time", "2026-12-01", "-o", "x.png"},
      {"report", "-o", "x.pdf"},
      {"trend", "--well", "W1", "-o", "x.png"},
      {"panel", "--capture", "x.cap", "-o", "x.png"},
      {"reanalyze"},
      {"pump-card", "card.csv", "--well", "W1"},
      {"serve", "--port", "0"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0]);
    const CommandRun run = Tervolin(empty, args);
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_TRUE(Has(run.err, "is not a field folder: it has no Setting.ini")) << run.err;
    // Checked after each command and not once at the end, so that the trace names the command that
    // wrote something.
    EXPECT_TRUE(std::filesystem::is_empty(empty)) << "no log.txt, no picture";
  }
  const CommandRun other = Tervolin(empty, {"-C", "elsewhere", "export"});
  EXPECT_EQ(other.code, 1);
  EXPECT_TRUE(Has(other.err, "cannot work in elsewhere")) << other.err;
  // What needs no field works without one.
  EXPECT_EQ(Tervolin(empty, {"decode", "4ABC"}).code, 0);
  EXPECT_EQ(Tervolin(empty, {"wells", "template"}).code, 0);
  std::filesystem::remove_all(empty);
}

// Pipes an ingest into `head`, which leaves after two lines, and checks that the ingest stops by
// itself with whole batches stored. The script needs bash: PIPESTATUS[0] is the exit of the
// ingest, where `$?` would be that of `head`.
TEST(CommandLine, AReaderThatGoesAwayEndsTheIngestQuietlyAfterACommit) {
  TestField field;
  ASSERT_FALSE(HasFailure());
  field.Write("wells.csv", WellsCsv({"W1", "W2"}));
  ASSERT_EQ(field.Run({"wells", "import", "wells.csv"}).code, 0);
  // 150 cards for each of two wells make 300, or 60 batches of five, far more output than the two
  // lines `head` waits for.
  field.Write("cards.cap", FormatCaptureBinary(Cards({0x0105, 0x0106}, 150)));
  // A sanitizer build's command keeps fontconfig's caches (tests/lsan.supp).
  field.Write("pipe.sh", std::string("cd \"$(dirname \"$0\")\"\nLSAN_OPTIONS=suppressions='") +
                             TERVOLIN_LSAN_SUPP + "' '" + TERVOLIN_APP_BIN +
                             "' ingest --batch 5 cards.cap 2>err.txt | head -n 2 >/dev/null\n"
                             "exit ${PIPESTATUS[0]}\n");
  // `system` returns a wait status and not an exit code, so it has to go through WIFEXITED and
  // WEXITSTATUS before it can be compared.
  const int status = std::system(("bash '" + (field.dir() / "pipe.sh").string() + "'").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << "not killed by SIGPIPE (141), not done (0)";
  const std::string err = FileBytes(field.dir() / "err.txt");
  EXPECT_FALSE(Has(err, "error")) << err;
  const long stored = field.Count("SELECT count(*) FROM Figure");
  // The bounds say that at least one batch was committed and that the ingest stopped before the
  // end. The exact number depends on when the closed pipe is noticed, so it is not fixed here.
  EXPECT_GE(stored, 5);
  EXPECT_LT(stored, 300);
  EXPECT_EQ(stored % 5, 0) << "whole batches only";
  // Both wells have parameters, so a stored card has a pump card. Equal counts show that the two
  // are committed together even when the run is cut short.
  EXPECT_EQ(field.Count("SELECT count(*) FROM PumpCard"), stored);
  // The same ingest again stores the rest.
  const CommandRun again = field.Run({"ingest", "--quiet", "cards.cap"});
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(field.Count("SELECT count(*) FROM Figure"), 300);
}

TEST(Pictures, ExactlyTheSizeAskedAndSayingWhatTheyShow) {
  TestField field;
  ASSERT_FALSE(HasFailure());
  field.Write("wells.csv", WellsCsv({"W1"}));
  ASSERT_EQ(field.Run({"wells", "import", "wells.csv"}).code, 0);
  field.Write("cards.cap", FormatCaptureBinary(Cards({0x0105}, 6)));
  ASSERT_EQ(field.Run({"ingest", "--quiet", "cards.cap"}).code, 0);
  // `width` and `height` are what the file must have, also where the arguments leave a side out:
  // k.png asks for a width of 640 alone and must come out 480 high.
  const struct {
    std::vector<std::string> args;
    const char* file;
    unsigned width, height;
    const char* says;  // in stdout
  } pngs[] = {
      {{"chart", "--well", "W1", "--time", "2026-12-01 00:10", "--width", "800", "--height", "500",
        "-o", "c.png"},
       "c.png",
       800,
       500,
       "wrote c.png: well W1, card of 2026-12-01 00:10:00\n"},
      {{"chart", "--classic", "--well", "W1", "--time", "2026-12-01", "--width", "640", "-o",
        "k.png"},
       "k.png",
       640,
       480,
       "card of 2026-12-01 00:00:00 (the first of 6 cards from 2026-12-01)"},
      {{"panel", "--capture", "cards.cap", "--record", "2", "-o", "p.png"},
       "p.png",
       640,
       480,
       "wrote p.png"},
      {{"trend", "--well", "W1", "--width", "1200", "--height", "400", "-o", "t.png"},
       "t.png",
       1200,
       400,
       "wrote t.png (6 cards)"},
      {{"panel", "--capture", "cards.cap", "--width", "1000", "--height", "700", "-o", "q.png"},
       "q.png",
       1000,
       700,
       "wrote q.png"},
  };
  for (const auto& c : pngs) {
    SCOPED_TRACE(c.file);
    const CommandRun run = field.Run(c.args);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(Has(run.out, c.says)) << run.out;
    const std::string png = FileBytes(field.dir() / c.file);
    // A PNG starts with an 8-byte signature, then the IHDR chunk's length and name, 4 bytes each.
    // The width is therefore at byte 16 and the height at byte 20, and the reads below need 24
    // bytes.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(BigEndian32(png, 16), c.width);
    EXPECT_EQ(BigEndian32(png, 20), c.height);
  }
  // Report pages of paper, landscape, in points.
  for (const auto& [paper, box] : {std::pair{"a4", "/MediaBox [ 0 0 842 595 ]"},
                                   std::pair{"letter", "/MediaBox [ 0 0 792 612 ]"}}) {
    // A4 on its side is 297 x 210 mm, which is 842 x 595 points at 72 to the inch; letter is 11 x
    // 8.5 inches, or 792 x 612. Both rounds write r.pdf, so the box is checked before the next one
    // overwrites it.
    SCOPED_TRACE(paper);
    const CommandRun run = field.Run({"report", "--paper", paper, "-o", "r.pdf"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(Has(FileBytes(field.dir() / "r.pdf"), box));
  }
}

}  // namespace
}  // namespace tervolin::testing
