// Short escaped quotes of outside text.
#include "platform/excerpt.h"

#include <cstdint>
#include <cstdio>

namespace tervolin {
namespace {

// The length of the UTF-8 sequence at text[i], or 0 when it is not one
// (overlong forms, surrogates and values past U+10FFFF are not).
size_t Utf8Length(std::string_view text, size_t i) {
  const auto b = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t c = b(i);
  size_t n = 0;
  uint32_t min = 0, value = 0;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) n = 2, min = 0x80, value = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, min = 0x800, value = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, min = 0x10000, value = c & 0x07;
  else return 0;
  // Checked before the loop below reads on, so a sequence cut short by the end of the text counts
  // as invalid and b() stays within bounds.
  if (i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (b(i + k) & 0x3F);
  }
  // The minimum for the length rejects overlong forms: E0 80 80 decodes to 0, below 0x800. ED A0
  // 80 decodes to 0xD800, a surrogate.
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

std::string Excerpt(std::string_view text, size_t max_chars) {
  std::string out = "\"";
  size_t chars = 0, i = 0;
  while (i < text.size() && chars < max_chars) {
    const char c = text[i];
    const size_t n = Utf8Length(text, i);
    // A broken sequence gives up one byte per pass, so each of its bytes is judged afresh and
    // counts as one character, however long its escape.
    if (n == 0 || (n == 1 && (static_cast<uint8_t>(c) < 0x20 || c == 0x7F))) {
      if (c == '\n') {
        out += "\\n";
      } else if (c == '\r') {
        out += "\\r";
      } else if (c == '\t') {
        out += "\\t";
      } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<uint8_t>(c));
        out += hex;
      }
      ++i;
    } else {
      if (c == '"' || c == '\\') out += '\\';
      out.append(text.substr(i, n));
      i += n;
    }
    ++chars;
  }
  out += '"';
  // Bytes are left over only when max_chars stopped the loop; a text of exactly max_chars
  // characters gets no suffix.
  if (i < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

}  // namespace tervolin
