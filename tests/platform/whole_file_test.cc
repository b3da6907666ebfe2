// WriteWholeFile: what reaches which file, for ordinary destinations, a
// planted link, devices and places that cannot be written.
#include "tervolin/whole_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/test_support.h"

namespace tervolin {
namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// The names in the current folder, sorted.
std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool IsCharDevice(const char* path) {
  struct stat st {};
  return ::lstat(path, &st) == 0 && S_ISCHR(st.st_mode);
}

TEST(WholeFileTest, WritesGoWhereMeantAndNowhereElse) {
  struct Row {
    const char* name;
    std::function<void()> plant;
    std::string path;
    const char* error;  // in the message; empty: written
    std::vector<std::string> after;  // the folder afterwards
  };
  const Row rows[] = {
      {"a new file", [] {}, "out.cap", "", {"out.cap"}},
      {"an old file replaced", [] { Put("out.cap", "old and longer"); }, "out.cap", "",
       {"out.cap"}},
      {"a planted link where the temporary used to be",
       [] {
         Put("victim.txt", "keep");
         fs::create_symlink("victim.txt", "out.cap.tmp");
       },
       "out.cap", "", {"out.cap", "out.cap.tmp", "victim.txt"}},
      {"a folder as destination", [] { fs::create_directory("out.cap"); }, "out.cap",
       "it is a directory", {"out.cap"}},
      {"a missing folder", [] {}, "nowhere/out.cap", "cannot create nowhere/out.cap", {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    testing::ScopedTempCwd cwd;
    r.plant();
    const Status s = WriteWholeFile(r.path, "new");
    if (*r.error == 0) {
      ASSERT_TRUE(s.ok()) << s.message();
      EXPECT_EQ(Contents(r.path), "new");
    } else {
      ASSERT_FALSE(s.ok());
      EXPECT_EQ(s.code(), ErrorCode::kIo);
      EXPECT_NE(s.message().find(r.error), std::string::npos) << s.message();
    }
    EXPECT_EQ(Names(), r.after);  // no temporary left behind
    if (fs::exists("victim.txt")) {
      EXPECT_EQ(Contents("victim.txt"), "keep");
    }
  }
}

TEST(WholeFileTest, AReplacedFileKeepsItsPermissions) {
  testing::ScopedTempCwd cwd;
  Put("GT.cfg", "old");
  fs::permissions("GT.cfg", fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(WriteWholeFile("GT.cfg", "new").ok());
  EXPECT_EQ(fs::status("GT.cfg").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// A device of the test's own where it may make one (as root, /dev itself
// must not be put at risk), else the system's, which only root could
// replace.
std::string Device(const char* name, unsigned minor) {
  const std::string own = std::string("dev-") + name;
  if (::geteuid() != 0) return std::string("/dev/") + name;
  if (::mknod(own.c_str(), S_IFCHR | 0666, ::makedev(1, minor)) == 0) return own;
  return {};
}

TEST(WholeFileTest, DevicesAndPipesAreWrittenThroughAndStayWhatTheyAre) {
  testing::ScopedTempCwd cwd;
  struct Row {
    std::string path;
    const char* error;  // empty: written
  };
  const Row rows[] = {{Device("null", 3), ""}, {Device("full", 7), "No space left on device"}};
  for (const Row& r : rows) {
    if (r.path.empty() || !IsCharDevice(r.path.c_str())) continue;  // no device to be had
    const Status s = WriteWholeFile(r.path, std::string(100000, 'x'));
    if (*r.error == 0) {
      EXPECT_TRUE(s.ok()) << r.path << ": " << s.message();
    } else {
      EXPECT_NE(s.message().find(r.error), std::string::npos) << r.path << ": " << s.message();
    }
    EXPECT_TRUE(IsCharDevice(r.path.c_str())) << r.path << " was replaced";
  }
  // A pipe, reached through a link as /dev/stdout is.
  ASSERT_EQ(::mkfifo("pipe", 0600), 0);
  fs::create_symlink("pipe", "sink");
  std::string read;
  std::thread reader([&] { read = Contents("pipe"); });
  EXPECT_TRUE(WriteWholeFile("sink", "through").ok());
  // A reader still waiting (the write went elsewhere) gets its end of file.
  if (const int fd = ::open("pipe", O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
  reader.join();
  EXPECT_EQ(read, "through");
  EXPECT_TRUE(fs::is_fifo("pipe"));
  EXPECT_TRUE(fs::is_symlink("sink"));
}

}  // namespace
}  // namespace tervolin
