// The library's modal message box. Shows text through the host's handler
// and returns when it returns.
#ifndef TERVOLIN_PLATFORM_MESSAGE_BOX_H_
#define TERVOLIN_PLATFORM_MESSAGE_BOX_H_

#include <functional>

#include "tervolin/cstring.h"

namespace tervolin {

// text is GBK. Never throws: a handler's exception is swallowed here so
// that it cannot cross an export.
void ShowMessageBox(const CString& text);

// Installs the handler every box goes to; an empty one restores the
// default, one UTF-8 line on stderr.
void InstallMessageBoxHandler(std::function<void(const CString& text)> handler);

}  // namespace tervolin

#endif  // TERVOLIN_PLATFORM_MESSAGE_BOX_H_
