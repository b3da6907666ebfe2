// Whether the command about to run has the field folder it needs.
#ifndef TERVOLIN_APPS_CLI_FIELD_CHECK_H_
#define TERVOLIN_APPS_CLI_FIELD_CHECK_H_

#include <string>

#include "tervolin/status.h"

namespace tervolin::app {

// Fails (kNotFound) when the current directory has no Setting.ini, for a
// command that reads the field. folder is -C's value as typed, for the
// message (empty: the current directory).
Status CheckFieldFolder(const std::string& folder);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_CLI_FIELD_CHECK_H_
