// The command line of `tervolin`: subcommands parsed with CLI11.
#ifndef TERVOLIN_APPS_TERVOLIN_CLI_H_
#define TERVOLIN_APPS_TERVOLIN_CLI_H_

#include "console.h"

namespace tervolin::app {

// Parses argv and runs the subcommand; returns the exit code.
int RunCommandLine(int argc, char** argv, const Console& console);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_TERVOLIN_CLI_H_
