// The exports' reporter: each box through the host's message-box handler,
// each log entry appended to log.txt of the current directory.
#ifndef TERVOLIN_INTERFACE_LEGACY_REPORTER_H_
#define TERVOLIN_INTERFACE_LEGACY_REPORTER_H_

#include "platform/reporter.h"

namespace tervolin {

// The one instance; it keeps no state of its own.
Reporter& LegacyReporter();

}  // namespace tervolin

#endif  // TERVOLIN_INTERFACE_LEGACY_REPORTER_H_
