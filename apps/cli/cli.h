// The command line of `tervolin`: subcommands parsed with CLI11.
#ifndef TERVOLIN_APPS_CLI_CLI_H_
#define TERVOLIN_APPS_CLI_CLI_H_

#include <functional>

#include "cli/console.h"

namespace CLI {
class App;
}  // namespace CLI

namespace tervolin::app {

// Adds subcommands that live outside the command's folder (the viewer's
// `serve`); after parsing, the one given sets *job.
using MoreCommands = std::function<void(CLI::App& app, std::function<int()>* job)>;

// Parses argv and runs the subcommand; returns the exit code.
int RunCommandLine(int argc, char** argv, const Console& console, const MoreCommands& more = {});

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_CLI_CLI_H_
