// The library's modal message box. Shows text through the host's handler
// (SetMessageBoxHandler) and returns when it returns.
#ifndef TERVOLIN_PLATFORM_MESSAGE_BOX_H_
#define TERVOLIN_PLATFORM_MESSAGE_BOX_H_

#include "tervolin/cstring.h"

namespace tervolin {

// text is GBK. Never throws: a handler's exception is swallowed here so
// that it cannot cross an export.
void ShowMessageBox(const CString& text);

}  // namespace tervolin

#endif  // TERVOLIN_PLATFORM_MESSAGE_BOX_H_
