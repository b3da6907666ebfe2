// The library's texts are GBK (code page 936) bytes; terminals, files and
// databases mostly speak UTF-8. These convert between the two.
#ifndef TERVOLIN_GBK_H_
#define TERVOLIN_GBK_H_

#include <string>
#include <string_view>

#include "tervolin/visibility.h"

namespace tervolin {

// Converts; a byte sequence that does not convert is replaced by '?', so
// no text is ever lost whole. Reentrant.
TERVOLIN_EXPORT std::string Utf8ToGbk(std::string_view utf8);
TERVOLIN_EXPORT std::string GbkToUtf8(std::string_view gbk);

}  // namespace tervolin

#endif  // TERVOLIN_GBK_H_
