// `tervolin serve [--port N] [--bind ADDR] [--allow-host NAME]...`: the web viewer as a
// subcommand of the tervolin command (CLI11). The command adds it with
//   tervolin::serve::AddServeCommand(app, &run);
// and, when `serve` is the subcommand given, runs the job it set.
#ifndef TERVOLIN_APPS_SERVE_SERVE_COMMAND_H_
#define TERVOLIN_APPS_SERVE_SERVE_COMMAND_H_

#include <CLI/CLI.hpp>
#include <functional>

namespace tervolin::serve {

// Adds the subcommand to app; after parsing, *job serves the working
// folder (the current directory) until Ctrl-C and returns the exit code.
CLI::App* AddServeCommand(CLI::App& app, std::function<int()>* job);

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_SERVE_COMMAND_H_
