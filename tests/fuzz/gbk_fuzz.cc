// GBK <-> UTF-8 over arbitrary bytes (connection texts, database texts and
// GT.cfg names pass through here): read as GBK the bytes give valid UTF-8;
// that UTF-8 goes to GBK and back unchanged; the bytes read as UTF-8 give
// GBK that reads back as valid UTF-8; ASCII passes unchanged both ways.
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/gbk.h"

namespace {

using tervolin::fuzz::Escaped;

bool ValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len;
    char32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      const unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = cp << 6 | (t & 0x3F);
    }
    const char32_t min = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = tervolin::fuzz::AsText(data, size);
  const std::string where = "bytes \"" + Escaped(bytes) + "\"";

  const std::string utf8 = tervolin::GbkToUtf8(bytes);
  FUZZ_CHECK(ValidUtf8(utf8), where + " as UTF-8 \"" + Escaped(utf8) + "\"");
  const std::string gbk = tervolin::Utf8ToGbk(utf8);
  FUZZ_CHECK(tervolin::GbkToUtf8(gbk) == utf8,
             where + " as UTF-8 \"" + Escaped(utf8) + "\" as GBK \"" + Escaped(gbk) + "\"");

  const std::string from_utf8 = tervolin::Utf8ToGbk(bytes);
  FUZZ_CHECK(ValidUtf8(tervolin::GbkToUtf8(from_utf8)), where);

  const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    FUZZ_CHECK(utf8 == bytes && from_utf8 == bytes, where);
  }
  return 0;
}
