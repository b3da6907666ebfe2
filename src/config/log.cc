// The failure log, log.txt in the current directory.
#include "config/log.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/local_time.h"
#include "platform/unique_file.h"

namespace tervolin {
namespace {

constexpr const char* kLogFile = "log.txt";
// A log held by someone else is tried a few times, then the entry is given
// up: the failure being logged matters more than its log entry.
constexpr int kOpenTries = 3;
constexpr std::chrono::milliseconds kRetryWait{10};

}  // namespace

void WriteLog(const CString& title, const CString& text) {
  // Binary mode: the entry's bytes reach the file as formatted.
  UniqueFile file;
  for (int attempt = 1; attempt <= kOpenTries; ++attempt) {
    file = OpenFile(kLogFile, "ab");
    if (file) break;
    std::error_code ec;
    if (!std::filesystem::exists(kLogFile, ec)) return;  // cannot be created: nowhere to log
    if (attempt < kOpenTries) std::this_thread::sleep_for(kRetryWait);
  }
  if (!file) return;

  std::string entry = "------------------";
  entry += FormatLocalTime("%Y/%m/%d %H:%M:%S");
  entry += "------------------\r\n";
  entry += title.str();
  entry += text.str();
  entry += "\r\n\r\n";
  std::fwrite(entry.data(), 1, entry.size(), file.get());
}

}  // namespace tervolin
