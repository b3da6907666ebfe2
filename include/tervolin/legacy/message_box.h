// Where the library's modal message boxes go.
#ifndef TERVOLIN_LEGACY_MESSAGE_BOX_H_
#define TERVOLIN_LEGACY_MESSAGE_BOX_H_

#include <functional>

#include "tervolin/legacy/cstring.h"
#include "tervolin/visibility.h"

// Every message box of the library calls the installed handler on the
// calling thread, with the GBK text, and the export goes on only when the
// handler returns. An empty handler restores the default, which writes the
// text as one UTF-8 line to stderr.
TERVOLIN_EXPORT void SetMessageBoxHandler(std::function<void(const CString& text)> handler);

#endif  // TERVOLIN_LEGACY_MESSAGE_BOX_H_
