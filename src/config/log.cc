// The failure log, log.txt in the current directory.
#include "config/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "platform/local_time.h"

namespace tervolin {
namespace {

constexpr const char* kLogFile = "log.txt";
// A log held by someone else is tried a few times, then the entry is given
// up: the failure being logged matters more than its log entry.
constexpr int kOpenTries = 3;
constexpr std::chrono::milliseconds kRetryWait{10};

// The log opened for appending, or -1. Only a regular file of one name is
// written: a symbolic link planted as log.txt is not followed (O_NOFOLLOW),
// a FIFO or device never blocks the host (O_NONBLOCK, then refused by
// fstat), and a hard link to another file is left alone.
int OpenLog() {
  for (int attempt = 1; attempt <= kOpenTries; ++attempt) {
    const int fd = ::open(kLogFile, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK |
                                        O_CLOEXEC | O_NOCTTY,
                          0666);
    if (fd >= 0) {
      struct stat st {};
      if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1) return fd;
      ::close(fd);
      return -1;
    }
    // Only a file that is there but held may open on a later try.
    if (errno != EACCES && errno != EBUSY && errno != ETXTBSY && errno != EINTR) return -1;
    struct stat st {};
    if (::lstat(kLogFile, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    if (attempt < kOpenTries) std::this_thread::sleep_for(kRetryWait);
  }
  return -1;
}

}  // namespace

void WriteLog(const CString& title, const CString& text) {
  const int fd = OpenLog();
  if (fd < 0) return;

  std::string entry = "------------------";
  entry += FormatLocalTime("%Y/%m/%d %H:%M:%S");
  entry += "------------------\r\n";
  entry += title.str();
  entry += text.str();
  entry += "\r\n\r\n";
  // One write with O_APPEND: entries of several threads do not interleave.
  size_t done = 0;
  while (done < entry.size()) {
    const ssize_t n = ::write(fd, entry.data() + done, entry.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

}  // namespace tervolin
