// Console messages, the message-box collector and the progress line.
#include "cli/console.h"

#include <poll.h>
#include <unistd.h>

#include <cmath>
#include <iostream>

#include "tervolin/gbk.h"
#include "tervolin/message_box.h"

namespace tervolin::app {

// Messages get a fixed prefix on err, and Fail hands back the failure code so that a command can
// return it directly. Library message boxes are diverted into a list while a BoxCollector lives,
// and Take empties that list. Progress redraws one line in place, with Update deciding when Draw
// runs.
int Console::Fail(const Status& status) const { return Fail(status.message()); }

int Console::Fail(const std::string& message) const {
  err << "tervolin: error: " << message << "\n";
  err.flush();
  return kExitFailed;
}

void Console::Warn(const std::string& message) const {
  err << "tervolin: warning: " << message << "\n";
}

bool Console::OutputClosed() const {
  if (closed_by_reader) return true;
  if (out) out.flush();
  if (out) return false;
  // The write that failed may lie many calls back (errno is long gone):
  // the pipe tells whether its reader has left.
  pollfd p{STDOUT_FILENO, 0, 0};
  // The zero timeout makes poll answer at once. A failed write to something other than a pipe,
  // such as a file on a full disk, raises no POLLERR, so the flag stays false.
  closed_by_reader = ::poll(&p, 1, 0) == 1 && (p.revents & POLLERR) != 0;
  return closed_by_reader;
}

BoxCollector::BoxCollector() {
  // The handler captures this, so the destructor must reset it before boxes_ goes away.
  SetMessageBoxHandler([this](const CString& text) { boxes_.push_back(GbkToUtf8(text.str())); });
}

BoxCollector::~BoxCollector() { SetMessageBoxHandler(nullptr); }

std::vector<std::string> BoxCollector::Take() {
  std::vector<std::string> out;
  out.swap(boxes_);
  return out;
}

Progress::Progress(const Console& console, size_t total, bool enabled)
    : console_(console),
      total_(total),
      enabled_(enabled && console.err_is_terminal),
      start_(std::chrono::steady_clock::now()),
      last_(start_) {}

Progress::~Progress() {
  if (drawn_) console_.err << "\r\033[K" << std::flush;
}

void Progress::Update(size_t done) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  // The first draw and the one that reaches a known total skip the 100 ms limit, so the bar ends
  // full.
  if (drawn_ && now - last_ < std::chrono::milliseconds(100) && (total_ == 0 || done < total_)) {
    return;
  }
  last_ = now;
  Draw(done);
}

void Progress::Draw(size_t done) {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  char text[160];
  if (total_ == 0) {  // not known before the end: the count and the rate
    std::snprintf(text, sizeof text, "\r%zu cards  %.0f cards/s\033[K", done, rate);
    console_.err << text << std::flush;
    drawn_ = true;
    return;
  }
  const int width = 30;
  // 50 of 200 gives 7.5, cut to 7 marks of 30.
  const int filled =
      static_cast<int>(width * static_cast<double>(done) / static_cast<double>(total_));
  std::string bar(static_cast<size_t>(filled), '=');
  bar.resize(width, ' ');
  // The subtraction is unsigned, so done must not exceed total_.
  const long left = rate > 0 ? std::lround(static_cast<double>(total_ - done) / rate) : 0;
  std::snprintf(text, sizeof text, "\r[%s] %zu/%zu cards  %.0f cards/s  %ld:%02ld left\033[K",
                bar.c_str(), done, total_, rate, left / 60, left % 60);
  console_.err << text << std::flush;
  drawn_ = true;
}

}  // namespace tervolin::app
