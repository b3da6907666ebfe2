// The library's texts are GBK (code page 936) bytes; terminals, files and
// databases mostly speak UTF-8. These convert between the two.
#ifndef TERVOLIN_GBK_H_
#define TERVOLIN_GBK_H_

#include <optional>
#include <string>
#include <string_view>

#include "tervolin/visibility.h"

namespace tervolin {

// Converts; a byte sequence that does not convert is replaced by '?', so
// no text is ever lost whole. Reentrant.
TERVOLIN_EXPORT std::string Utf8ToGbk(std::string_view utf8);
TERVOLIN_EXPORT std::string GbkToUtf8(std::string_view gbk);

// The GBK text of utf8 when all of it has a GBK form that converts back
// unchanged (no NUL either); nullopt otherwise. A well name GBK cannot
// hold names no stored well.
TERVOLIN_EXPORT std::optional<std::string> Utf8ToGbkExactly(std::string_view utf8);

}  // namespace tervolin

#endif  // TERVOLIN_GBK_H_
