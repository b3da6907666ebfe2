// tervolin: the command-line host of the library. The only place that sees
// both the command's subcommands and the viewer, so it adds `serve` here.
#include <unistd.h>

#include <iostream>

#include "cli/cli.h"
#include "serve/serve_command.h"

int main(int argc, char** argv) {
  tervolin::app::Console console{std::cout, std::cerr, isatty(STDERR_FILENO) == 1,
                                 isatty(STDOUT_FILENO) == 1};
  return tervolin::app::RunCommandLine(
      argc, argv, console,
      [](CLI::App& app, std::function<int()>* job) { tervolin::serve::AddServeCommand(app, job); });
}
