// tervolin: the command-line host of the library. The only place that sees
// both the command's subcommands and the viewer, so it adds `serve` here.
#include <unistd.h>

#include <csignal>
#include <iostream>

#include "cli/checked_output.h"
#include "cli/cli.h"
#include "serve/serve_command.h"
#include "tervolin/program_setup.h"

int main(int argc, char** argv) {
  // A reader that goes away (`tervolin ingest week.cap | head -2`) makes
  // writes fail with EPIPE instead of killing the command between a
  // commit and its report; the command then ends quietly.
  std::signal(SIGPIPE, SIG_IGN);
  // The command is the library's alone: an ingest's finders look cards up
  // on connections of their own, which should not queue on one lock.
  tervolin::SetUpSqliteForThreads();
  tervolin::app::HoldStandardDescriptors();
  // Results go through a buffer that keeps a failed write's reason.
  tervolin::app::CheckedOutput stdout_buffer(STDOUT_FILENO);
  std::ostream out(&stdout_buffer);
  tervolin::app::Console console{out, std::cerr, isatty(STDERR_FILENO) == 1,
                                 isatty(STDOUT_FILENO) == 1};
  int code = tervolin::app::RunCommandLine(
      argc, argv, console,
      [](CLI::App& app, std::function<int()>* job) { tervolin::serve::AddServeCommand(app, job); });
  if (console.OutputClosed()) return tervolin::app::kExitFailed;
  if (const std::string failed = stdout_buffer.Finish(); !failed.empty()) {
    std::cerr << "tervolin: error: cannot write the output: " << failed << "\n";
    code = tervolin::app::kExitFailed;
  }
  return code;
}
