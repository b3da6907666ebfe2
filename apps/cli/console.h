// What every command writes to: its output, its messages, and the
// library's message boxes, which become warnings naming what they belong to.
#ifndef TERVOLIN_APPS_CLI_CONSOLE_H_
#define TERVOLIN_APPS_CLI_CONSOLE_H_

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tervolin/status.h"

namespace tervolin::app {

// Exit codes of the command.
enum ExitCode : int {
  kExitOk = 0,      // the job is done
  kExitFailed = 1,  // the job failed, or part of it did (see the messages)
  kExitUsage = 2,   // the command line is wrong
};

struct Console {
  std::ostream& out;  // results (UTF-8)
  std::ostream& err;  // errors, warnings, progress (UTF-8)
  bool err_is_terminal = false;
  bool out_is_terminal = false;
  mutable bool closed_by_reader = false;  // OutputClosed has seen EPIPE

  // "tervolin: error: <message>"; returns kExitFailed.
  int Fail(const Status& status) const;
  int Fail(const std::string& message) const;
  void Warn(const std::string& message) const;  // "tervolin: warning: ..."
  // Flushes out; true when that fails because its reader has gone (a
  // closed pipe, EPIPE: SIGPIPE is ignored). A long job then stops after
  // what it has committed, and the command ends without a message.
  bool OutputClosed() const;
};

// While alive, the library's message boxes are collected (as UTF-8)
// instead of shown; the default handler comes back on destruction. One at
// a time per process, like the handler itself.
class BoxCollector {
 public:
  BoxCollector();
  ~BoxCollector();
  BoxCollector(const BoxCollector&) = delete;
  BoxCollector& operator=(const BoxCollector&) = delete;

  // The boxes shown since the last call.
  std::vector<std::string> Take();

 private:
  std::vector<std::string> boxes_;
};

// A progress line on stderr, only when stderr is a terminal: cards done,
// cards per second, time left (total 0: not known, the count and rate
// alone). At most ten updates a second.
class Progress {
 public:
  Progress(const Console& console, size_t total, bool enabled);
  ~Progress();
  void Update(size_t done);

 private:
  void Draw(size_t done);
  const Console& console_;
  size_t total_;
  bool enabled_;
  std::chrono::steady_clock::time_point start_, last_;
  bool drawn_ = false;
};

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_CLI_CONSOLE_H_
