// Byte data as hexadecimal text and back.
#include "storage/hex.h"

namespace tervolin {
namespace {

// Returns 0 to 15, or -1 for a character that is no hex digit, which HexToBytes relies on to
// refuse the text.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // The library writes upper case; a database tool may write lower case.
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool BytesToHex(const uint8_t* bytes, int count, std::string* text) {
  if (count < 1) return false;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const size_t at = text->size();
  // Grow the string before taking the pointer below, since resizing may move its buffer; text
  // already there stays in front.
  text->resize(at + 2 * static_cast<size_t>(count));
  char* out = text->data() + at;
  for (int i = 0; i < count; ++i) {
    *out++ = kDigits[bytes[i] >> 4];
    *out++ = kDigits[bytes[i] & 0x0F];
  }
  return true;
}

bool HexToBytes(std::string_view text, std::vector<uint8_t>* bytes) {
  bytes->clear();
  if (text.size() % 2 != 0) return false;
  bytes->reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = DigitValue(text[i]);
    const int low = DigitValue(text[i + 1]);
    // Bytes decoded so far are dropped, so a caller never sees half a result.
    if (high < 0 || low < 0) {
      bytes->clear();
      return false;
    }
    // "A7" gives 16 * 10 + 7 = 167.
    bytes->push_back(static_cast<uint8_t>(16 * high + low));
  }
  return true;
}

}  // namespace tervolin
