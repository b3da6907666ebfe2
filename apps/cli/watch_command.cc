// tervolin watch: the field's events, each once. The events come from the
// stored cards alone (tervolin/well_events.h), so every look finds the
// same ones with the same ids; the ids delivered are kept in the state
// file, one a line, each written and synced after its delivery, so a
// restart neither repeats nor loses one (a kill between a command's end
// and that write repeats that one event). Each event goes to the user's
// command on its standard input as one JSON line; the command line itself
// is the user's own, run by /bin/sh, and holds nothing of the event.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <set>
#include <thread>

#include "cli/commands.h"
#include "field/event_json.h"
#include "field/field_advice.h"
#include "field/folder_settings.h"
#include "field/well_condition_rows.h"
#include "field/read_whole_file.h"
#include "tervolin/whole_file.h"

extern char** environ;

namespace tervolin::app {
namespace {

// Runs the command with the line on its standard input; "" when it exits 0.
std::string RunWithInput(const std::string& command, const std::string& line) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return std::string("cannot make a pipe: ") + std::strerror(errno);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, "/bin/sh", &actions, nullptr,
                                  const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[0]);
  if (spawned != 0) {
    close(fds[1]);
    return std::string("cannot start /bin/sh: ") + std::strerror(spawned);
  }
  // A command that does not read its input ends the pipe: not a failure of ours.
  for (size_t at = 0; at < line.size();) {
    const ssize_t n = write(fds[1], line.data() + at, line.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    at += static_cast<size_t>(n);
  }
  close(fds[1]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  if (WIFEXITED(status)) return "the command exited with " + std::to_string(WEXITSTATUS(status));
  return "the command ended by signal " + std::to_string(WTERMSIG(status));
}

// The ids of the state file; an absent file holds none.
Result<std::set<std::string>> ReadState(const std::string& path) {
  std::set<std::string> ids;
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return ids;
  Result<std::string> text = ReadWholeFile(path);
  if (!text.ok()) return text.status();
  size_t at = 0;
  while (at < text->size()) {
    size_t end = text->find('\n', at);
    if (end == std::string::npos) end = text->size();  // a line cut by a kill: kept as read
    if (end > at) ids.insert(text->substr(at, end - at));
    at = end + 1;
  }
  return ids;
}

// Appends an id and syncs it before the next event goes.
Status Record(const std::string& path, const std::string& id) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return Status::Io("cannot write " + path + ": " + std::strerror(errno));
  const std::string line = id + "\n";
  const bool ok = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
                  fsync(fd) == 0;
  const int saved = errno;
  close(fd);
  if (!ok) return Status::Io("cannot write " + path + ": " + std::strerror(saved));
  return Status::Ok();
}

}  // namespace

int RunWatch(const Console& console, const WatchOptions& options) {
  const std::optional<int64_t> since = ParseDuration(options.since);
  if (!since) return console.Fail("--since " + options.since + " is not a period such as 24h or 2d");
  std::optional<int64_t> fixed_now;
  if (!options.now.empty()) {
    fixed_now = SecondsOfTableTime(options.now);
    if (!fixed_now) return console.Fail("--now " + options.now + " is not YYYY-MM-DD HH:MM:SS");
  }
  Result<std::set<std::string>> delivered = ReadState(options.state);
  if (!delivered.ok()) return console.Fail(delivered.status());
  // Ids of events older than the period are dropped: they cannot come again.
  bool pruned = false;
  for (;;) {
    Result<std::unique_ptr<Database>> db = OpenFolderDatabase();
    if (!db.ok()) return console.Fail(db.status());
    FieldAdviceOptions fo;
    fo.since_s = *since;
    fo.loading = false;
    fo.advice.condition.window_s = int64_t{options.window_h} * 3600;
    fo.advice.condition.silence_s = int64_t{options.silence_h} * 3600;
    fo.now_s = fixed_now ? *fixed_now : TableNow();
    Result<FieldAdvice> field = ReadFieldAdvice(**db, fo);
    if (!field.ok()) return console.Fail(field.status());
    const std::vector<const WellEvent*> events = FieldEvents(*field);
    if (!pruned) {
      std::set<std::string> current;
      for (const WellEvent* e : events) current.insert(e->id);
      std::string kept;
      for (const std::string& id : *delivered) {
        if (current.count(id)) kept += id + "\n";
      }
      if (kept.size() != 0 || !delivered->empty()) {
        Status s = WriteWholeFile(options.state, kept);
        if (!s.ok()) return console.Fail(s);
      }
      pruned = true;
    }
    for (const WellEvent* e : events) {
      if (delivered->count(e->id)) continue;
      const std::string line = EventJson(*e) + "\n";
      if (options.exec.empty()) {
        console.out << line;
        if (console.OutputClosed()) return kExitOk;
      } else if (std::string failed = RunWithInput(options.exec, line); !failed.empty()) {
        // Not recorded: the next look delivers it again.
        const std::string message = "event " + e->id + ": " + failed +
                                    "; it and the events after it go at the next look";
        if (options.once) return console.Fail(message);
        console.Warn(message);
        break;
      }
      Status s = Record(options.state, e->id);
      if (!s.ok()) return console.Fail(s);
      delivered->insert(e->id);
    }
    console.out.flush();
    if (options.once) return kExitOk;
    std::this_thread::sleep_for(std::chrono::seconds(options.every_s));
  }
}

}  // namespace tervolin::app
