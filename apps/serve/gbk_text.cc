// iconv conversions, one descriptor per call (reentrant).
#include "serve/gbk_text.h"

#include <iconv.h>

#include <cerrno>

namespace tervolin::serve {
namespace {

// Converts all of in; a sequence that does not convert either ends the
// conversion (replacement empty) or is skipped a byte at a time and
// replaced.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view in,
                                   const char* replacement) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  char buffer[1024];
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  bool ok = true;
  while (left > 0) {
    char* dst = buffer;
    size_t room = sizeof buffer;
    const size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buffer, static_cast<size_t>(dst - buffer));
    if (r != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    if (replacement == nullptr) {
      ok = false;
      break;
    }
    out += replacement;
    ++src;
    --left;
  }
  iconv_close(cd);
  if (!ok) return std::nullopt;
  return out;
}

// ASCII reads the same in both: most texts (every time, many names) are
// ASCII, and opening a converter costs more than the text.
bool Ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> ToGbk(std::string_view utf8) {
  if (Ascii(utf8)) return std::string(utf8);
  return Convert("GBK", "UTF-8", utf8, nullptr);
}

std::string FromGbk(std::string_view gbk) {
  if (Ascii(gbk)) return std::string(gbk);
  return Convert("UTF-8", "GBK", gbk, "\xEF\xBF\xBD").value_or(std::string());
}

}  // namespace tervolin::serve
