// tervolin: the command-line host of the library. The only place that sees
// both the command's subcommands and the viewer, so it adds `serve` here.
#include <unistd.h>

#include <csignal>
#include <iostream>

#include "cli/cli.h"
#include "serve/serve_command.h"

int main(int argc, char** argv) {
  // A reader that goes away (`tervolin ingest week.cap | head -2`) makes
  // writes fail with EPIPE instead of killing the command between a
  // commit and its report; the command then ends quietly.
  std::signal(SIGPIPE, SIG_IGN);
  tervolin::app::Console console{std::cout, std::cerr, isatty(STDERR_FILENO) == 1,
                                 isatty(STDOUT_FILENO) == 1};
  const int code = tervolin::app::RunCommandLine(
      argc, argv, console,
      [](CLI::App& app, std::function<int()>* job) { tervolin::serve::AddServeCommand(app, job); });
  if (console.OutputClosed()) return tervolin::app::kExitFailed;
  return code;
}
