// GBK <-> UTF-8 for the viewer: the library's texts are GBK, the web is
// UTF-8.
#ifndef TERVOLIN_APPS_SERVE_GBK_TEXT_H_
#define TERVOLIN_APPS_SERVE_GBK_TEXT_H_

#include <optional>
#include <string>
#include <string_view>

namespace tervolin::serve {

// The converted text, or nullopt when some of it does not convert (a
// well name that GBK cannot hold names no stored well).
std::optional<std::string> ToGbk(std::string_view utf8);
// A text from the library; bytes that are not GBK become U+FFFD.
std::string FromGbk(std::string_view gbk);

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_GBK_TEXT_H_
