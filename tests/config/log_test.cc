/*
 * Drives WriteLog and checks the bytes it leaves in log.txt. The first tests read the file back
 * and pass it to Entries, which checks the separator lines and cuts the log into times and
 * messages; where Now is taken just before and after the calls, each logged time must lie between
 * the two. The later tests put something in the way of the file (a folder, missing permissions,
 * links, a FIFO) and check that WriteLog returns without writing through it.
 */
#include "config/log.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/local_time.h"
#include "testing/test_support.h"

namespace {

using tervolin::WriteLog;
using tervolin::testing::ReadFileBytes;
using tervolin::testing::ToGbk;
using tervolin::testing::WriteFileBytes;

// Stands on both sides of the time, so a separator line is 18 + 19 + 18 bytes plus CR LF, 57 in
// all.
const char kDashes[] = "------------------";  // 18
constexpr size_t kTimeLength = 19;            // "2006/03/09 08:05:00"

// The form "dddd/dd/dd dd:dd:dd".
bool IsLogTime(const std::string& time) {
  const std::string form = "dddd/dd/dd dd:dd:dd";
  if (time.size() != form.size()) return false;
  for (size_t i = 0; i < form.size(); ++i) {
    // A 'd' accepts one digit and every other character must match itself, so only the form is
    // checked: "2006/99/99 99:99:99" passes here.
    const bool ok = form[i] == 'd' ? (time[i] >= '0' && time[i] <= '9') : time[i] == form[i];
    if (!ok) return false;
  }
  return true;
}

struct Entry {
  std::string time;
  std::string message;  // everything after the separator line
};

// Splits log bytes into entries; fails the test on a malformed separator.
// The time of each entry must lie between the two given times.
std::vector<Entry> Entries(const std::string& log, const std::string& earliest,
                           const std::string& latest) {
  const std::string head = kDashes;
  const std::string tail = std::string(kDashes) + "\r\n";
  std::vector<Entry> entries;
  size_t pos = 0;
  while (pos < log.size()) {
    const size_t sep_length = head.size() + kTimeLength + tail.size();
    // EXPECT rather than ASSERT, because the fatal macros need a function that returns void; the
    // break at the end of the loop stops the parsing instead.
    EXPECT_EQ(log.compare(pos, head.size(), head), 0) << "separator start at " << pos;
    EXPECT_EQ(log.compare(pos + head.size() + kTimeLength, tail.size(), tail), 0)
        << "separator end at " << pos;
    Entry entry;
    entry.time = log.substr(pos + head.size(), kTimeLength);
    EXPECT_TRUE(IsLogTime(entry.time)) << "time '" << entry.time << "'";
    // Plain string order is time order here, since the fields have fixed widths and run from year
    // to second.
    EXPECT_LE(earliest, entry.time);
    EXPECT_LE(entry.time, latest);
    // A message runs to the next separator line or the end.
    const size_t start = pos + sep_length;
    // A blank line alone does not end a message; dashes must follow it, so text with blank lines
    // inside stays in one entry. The + 4 keeps the closing CR LF CR LF in this message and puts
    // the next round on the first dash.
    size_t next = log.find("\r\n\r\n" + head, start);
    next = next == std::string::npos ? log.size() : next + 4;
    entry.message = log.substr(start, next - start);
    entries.push_back(entry);
    pos = next;
    // Past a bad separator the positions mean nothing. HasFailure covers the whole test so far, so
    // after an earlier failure only the first entry is returned.
    if (::testing::Test::HasFailure()) break;
  }
  return entries;
}

std::string Now() { return tervolin::FormatLocalTime("%Y/%m/%d %H:%M:%S"); }

class LogTest : public ::testing::Test {
 protected:
  tervolin::testing::ScopedTempCwd cwd_;
};

struct MessageCase {
  std::string name;
  std::string title;  // UTF-8, logged as GBK
  std::string text;
  std::string message;  // expected bytes after the separator (UTF-8 -> GBK)
};

TEST_F(LogTest, EntryBytes) {
  const std::vector<MessageCase> cases = {
      {"empty text shows the title alone", "数据库中没有数据", "", "数据库中没有数据\r\n\r\n"},
      {"statement right after the title on one line", "执行解析数据插入语句失败，插入语句：",
       "INSERT INTO dly VALUES (1)",
       "执行解析数据插入语句失败，插入语句：INSERT INTO dly VALUES (1)\r\n\r\n"},
      {"line end inside the title reaches the file unchanged", "时间计算出错！\r\n错误信息:x", "",
       "时间计算出错！\r\n错误信息:x\r\n\r\n"},
      {"percent signs are text, not format", "100%s", "%d%n", "100%s%d%n\r\n\r\n"},
      {"empty title and text", "", "", "\r\n\r\n"},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the entry of the previous case would still be there and the count below would
    // be 2.
    std::filesystem::remove("log.txt");
    const std::string before = Now();
    WriteLog(CString(ToGbk(c.title)), CString(ToGbk(c.text)));
    const std::string after = Now();
    const std::string log = ReadFileBytes("log.txt");
    const std::vector<Entry> entries = Entries(log, before, after);
    ASSERT_EQ(entries.size(), 1u) << log;
    EXPECT_EQ(entries[0].message, ToGbk(c.message));
    // The 20 is the closing dashes with CR LF. For "100%s" and "%d%n" the message is 5 + 4 + 4
    // bytes, so the file has 57 + 13 = 70.
    EXPECT_EQ(log.size(), 18 + kTimeLength + 20 + ToGbk(c.message).size());
  }
}

TEST_F(LogTest, EntriesAppendInCallOrder) {
  const std::string old_content = "earlier content\r\n";
  WriteFileBytes("log.txt", old_content);
  const std::string before = Now();
  WriteLog(CString(ToGbk("未能连接数据库，插入解析的数据失败！")), CString(""));
  WriteLog(CString("second"), CString("SELECT 1"));
  const std::string after = Now();
  const std::string log = ReadFileBytes("log.txt");
  // Fatal, because the substr below throws if the log is shorter than the old content.
  ASSERT_EQ(log.compare(0, old_content.size(), old_content), 0) << "earlier content lost";
  const std::vector<Entry> entries = Entries(log.substr(old_content.size()), before, after);
  ASSERT_EQ(entries.size(), 2u) << log;
  EXPECT_EQ(entries[0].message, ToGbk("未能连接数据库，插入解析的数据失败！\r\n\r\n"));
  EXPECT_EQ(entries[1].message, "secondSELECT 1\r\n\r\n");
}

TEST_F(LogTest, FirstEntryCreatesTheFile) {
  ASSERT_FALSE(std::filesystem::exists("log.txt"));
  WriteLog(CString("t"), CString("x"));
  ASSERT_TRUE(std::filesystem::is_regular_file("log.txt"));
  const std::vector<Entry> entries = Entries(ReadFileBytes("log.txt"), "0000", "9999");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].message, "tx\r\n\r\n");
}

// A log.txt that exists but cannot be opened is tried a few times and then
// given up; the call returns and nothing changes.
TEST_F(LogTest, ExistingLogThatCannotBeOpenedIsGivenUp) {
  std::filesystem::create_directory("log.txt");
  WriteLog(CString("t"), CString("x"));
  EXPECT_TRUE(std::filesystem::is_directory("log.txt"));
  EXPECT_TRUE(std::filesystem::is_empty("log.txt"));
}

TEST_F(LogTest, WriteProtectedLogIsLeftAlone) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes to write-protected files";
  WriteFileBytes("log.txt", "kept\r\n");
  ASSERT_EQ(chmod("log.txt", 0444), 0);
  WriteLog(CString("t"), CString("x"));
  chmod("log.txt", 0644);
  EXPECT_EQ(ReadFileBytes("log.txt"), "kept\r\n");
}

TEST_F(LogTest, AbsentLogInAFolderThatCannotTakeItIsDropped) {
  if (geteuid() == 0) GTEST_SKIP() << "root creates files in write-protected folders";
  ASSERT_EQ(chmod(".", 0555), 0);
  WriteLog(CString("t"), CString("x"));
  const bool created = std::filesystem::exists("log.txt");
  chmod(".", 0755);
  EXPECT_FALSE(created);
}

// What a hostile neighbour may plant as log.txt: the victim is never
// written, the host never blocks, and the planted thing stays as it was.
TEST_F(LogTest, PlantedLogIsNeverWrittenThrough) {
  struct Plant {
    const char* name;
    void (*make)();
  };
  const Plant plants[] = {
      {"symbolic link to a file", [] { std::filesystem::create_symlink("victim", "log.txt"); }},
      {"dangling symbolic link", [] { std::filesystem::create_symlink("absent", "log.txt"); }},
      {"hard link to a file", [] { std::filesystem::create_hard_link("victim", "log.txt"); }},
      {"FIFO nobody reads", [] { ASSERT_EQ(mkfifo("log.txt", 0644), 0); }},
  };
  for (const Plant& p : plants) {
    SCOPED_TRACE(p.name);
    std::filesystem::remove("log.txt");
    std::filesystem::remove("absent");
    WriteFileBytes("victim", "victim\n");
    p.make();
    WriteLog(CString("t"), CString("x"));  // a FIFO would hang here
    EXPECT_EQ(ReadFileBytes("victim"), "victim\n");
    // Opening a dangling link with creation allowed would make its target appear under this name.
    EXPECT_FALSE(std::filesystem::exists("absent"));
  }
  // With a reader on the FIFO the open succeeds; it is still no log.
  std::filesystem::remove("log.txt");
  ASSERT_EQ(mkfifo("log.txt", 0644), 0);
  // O_NONBLOCK lets this open return although no writer is there. While the reader stays open, a
  // non-blocking open for writing succeeds instead of failing with ENXIO, so the open alone no
  // longer keeps the entry out.
  const int reader = ::open("log.txt", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  WriteLog(CString("t"), CString("x"));
  char byte;
  // read gives 0 when no writer has the FIFO open and -1 when one has but sent nothing; 1 would
  // mean a byte of an entry arrived.
  EXPECT_LE(::read(reader, &byte, 1), 0) << "an entry went into the FIFO";
  ::close(reader);
}

}  // namespace
