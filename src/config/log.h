// The failure log, log.txt in the current directory.
#ifndef TERVOLIN_CONFIG_LOG_H_
#define TERVOLIN_CONFIG_LOG_H_

#include "tervolin/cstring.h"

namespace tervolin {

// Appends one entry: a separator line with the local time, then title and
// text on one line, then an empty line. Reports nothing; an entry that
// cannot be written after a few tries is dropped.
void WriteLog(const CString& title, const CString& text);

}  // namespace tervolin

#endif  // TERVOLIN_CONFIG_LOG_H_
