// LibraryVersion: the project version the library was built as.
#include "tervolin/version.h"

namespace tervolin {

const char* LibraryVersion() { return TERVOLIN_VERSION; }

}  // namespace tervolin
