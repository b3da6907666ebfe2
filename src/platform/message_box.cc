// The message box: the host's handler, or a line on stderr.
#include "platform/message_box.h"

#include <cstdio>
#include <functional>
#include <utility>

#include "platform/gbk.h"

namespace tervolin {
namespace {

std::function<void(const CString&)>& Handler() {
  static std::function<void(const CString&)> handler;
  return handler;
}

void DefaultHandler(const CString& text) {
  const std::string line = GbkToUtf8(text.str());
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

}  // namespace

void ShowMessageBox(const CString& text) {
  try {
    auto& handler = Handler();
    if (handler) {
      handler(text);
    } else {
      DefaultHandler(text);
    }
  } catch (...) {
    // A box has no way to report back; the export goes on as after OK.
  }
}

void InstallMessageBoxHandler(std::function<void(const CString& text)> handler) {
  Handler() = std::move(handler);
}

}  // namespace tervolin
