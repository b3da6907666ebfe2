// A short, printable quote of outside text for a message: a file's line or
// field is never echoed whole or raw.
#ifndef TERVOLIN_PLATFORM_EXCERPT_H_
#define TERVOLIN_PLATFORM_EXCERPT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace tervolin {

// text in double quotes, at most max_chars characters of it: control
// characters, '"', '\' and bytes that are not UTF-8 written as escapes
// (\n, \", \\, \xNN); a longer text is cut with "..." and its length in
// bytes.
std::string Excerpt(std::string_view text, size_t max_chars = 40);

}  // namespace tervolin

#endif  // TERVOLIN_PLATFORM_EXCERPT_H_
