// GBK <-> UTF-8 conversion (iconv). The library's texts are GBK; the
// database, the drawing and the terminal speak UTF-8.
#ifndef TERVOLIN_PLATFORM_GBK_H_
#define TERVOLIN_PLATFORM_GBK_H_

#include <string>
#include <string_view>

#include "tervolin/cstring.h"
#include "tervolin/gbk.h"

namespace tervolin {

// A library text written in UTF-8 in the source, as the GBK CString the
// library hands around. Keep the result (e.g. in a function-local static)
// rather than converting a literal on every use.
inline CString Gbk(std::string_view utf8) { return CString(Utf8ToGbk(utf8)); }

}  // namespace tervolin

#endif  // TERVOLIN_PLATFORM_GBK_H_
