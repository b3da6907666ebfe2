// The version of the libtervolin.so a program has loaded.
#ifndef TERVOLIN_VERSION_H_
#define TERVOLIN_VERSION_H_

#include "tervolin/visibility.h"

namespace tervolin {

// "MAJOR.MINOR.PATCH" of the loaded library (not of the headers a program
// was compiled against); a static text.
TERVOLIN_EXPORT const char* LibraryVersion();

}  // namespace tervolin

#endif  // TERVOLIN_VERSION_H_
