// Process-wide settings for a program that is Tervolin's alone (the
// tervolin command), never for a host that also uses SQLite for itself:
// they change the process, not one database.
#ifndef TERVOLIN_PROGRAM_SETUP_H_
#define TERVOLIN_PROGRAM_SETUP_H_

#include "tervolin/visibility.h"

namespace tervolin {

// SQLite without its memory statistics, whose one lock every allocation
// of every connection takes, so that threads looking cards up on
// connections of their own do not queue on it. Call before any database
// is opened; false when SQLite was in use already (nothing changed then).
TERVOLIN_EXPORT bool SetUpSqliteForThreads();

}  // namespace tervolin

#endif  // TERVOLIN_PROGRAM_SETUP_H_
