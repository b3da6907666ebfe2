// tervolin reanalyze --dask: the reanalysis handed to the Python module
// tervolin.fleet, which spreads it over a Dask cluster's workers. The
// folder's database and its terminals' wells go to the module on its
// stdin (a password stays off the command line); the rest of the job as
// an argument vector, never through a shell.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "tervolin/gbk.h"
#include "tervolin/stored_cards.h"
#include "tervolin/well_addresses.h"

extern char** environ;

namespace tervolin::app {
namespace {

// Writes all of text to fd; false when the reader went away.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int RunFleetReanalyze(const Console& console, const CardFilter& filter, const FleetOptions& options) {
  const std::string folder = std::filesystem::current_path().string();
  Result<std::string> connection = FolderConnectionText(folder);
  if (!connection.ok()) return console.Fail(connection.status());
  Result<std::vector<WellAddressName>> terminals = ReadFolderWellAddresses(folder);
  if (!terminals.ok()) return console.Fail(terminals.status());
  nlohmann::json job{{"connection", *connection}, {"terminals", nlohmann::json::array()}};
  for (const WellAddressName& t : *terminals) {
    job["terminals"].push_back({t.address, GbkToUtf8(t.well)});
  }
  const char* python = std::getenv("TERVOLIN_PYTHON");
  std::vector<std::string> args = {python != nullptr && *python ? python : "python3",
                                   "-m", "tervolin.fleet", "reanalyze", "--job-stdin",
                                   "--scheduler", options.scheduler};
  if (filter.well) args.insert(args.end(), {"--well", *filter.well});
  if (filter.from) args.insert(args.end(), {"--from", *filter.from});
  if (filter.to) args.insert(args.end(), {"--to", *filter.to});
  if (options.partition_size > 0) {
    args.insert(args.end(), {"--partition-size", std::to_string(options.partition_size)});
  }
  if (!options.run.empty()) args.insert(args.end(), {"--run", options.run});
  if (options.quiet) args.emplace_back("--quiet");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return console.Fail(std::string("cannot make a pipe: ") + std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
  console.out.flush();
  console.err.flush();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[0]);
  if (spawned != 0) {
    close(pipe_fds[1]);
    return console.Fail("cannot run " + args[0] + " for --dask: " + std::strerror(spawned) +
                        " (TERVOLIN_PYTHON names the Python that has the tervolin module)");
  }
  // A module that ends before reading its job must not end this process.
  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &before);
  WriteAll(pipe_fds[1], job.dump());
  close(pipe_fds[1]);
  sigaction(SIGPIPE, &before, nullptr);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return console.Fail(args[0] + " -m tervolin.fleet ended by signal " +
                      std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0));
}

}  // namespace tervolin::app
