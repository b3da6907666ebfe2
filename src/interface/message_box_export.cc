// SetMessageBoxHandler: where the library's boxes go.
#include "platform/message_box.h"
#include "tervolin/legacy/message_box.h"

void SetMessageBoxHandler(std::function<void(const CString& text)> handler) {
  tervolin::InstallMessageBoxHandler(std::move(handler));
}
