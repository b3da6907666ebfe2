// Whether the command about to run has the field folder it needs.
#ifndef TERVOLIN_APPS_CLI_FIELD_CHECK_H_
#define TERVOLIN_APPS_CLI_FIELD_CHECK_H_

#include <CLI/CLI.hpp>
#include <string>

#include "tervolin/status.h"

namespace tervolin::app {

// Fails (kNotFound) when the command app parsed reads the field of the
// current directory and there is no Setting.ini there. init, decode,
// wells template and pump-card without --well (uses_well false) need
// none. folder is -C's value as typed, for the message (empty: the
// current directory).
Status CheckFieldFolder(CLI::App& app, const std::string& folder, bool uses_well);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_CLI_FIELD_CHECK_H_
