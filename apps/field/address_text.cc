// Device addresses as users write them.
#include "field/address_text.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace tervolin::app {
namespace {

// Reads an address as decimal, 0x hexadecimal or HIGH:LOW and writes it back as decimal with the
// byte pair; every number goes through one strict parser.
bool ParseUnsigned(const std::string& text, int base, unsigned long max, unsigned long* out) {
  if (text.empty()) return false;
  const unsigned char first = static_cast<unsigned char>(text[0]);
  // strtoul would skip spaces and accept a sign, turning "-1" into a huge value, so the first
  // character must be a digit.
  if (base == 10 ? !std::isdigit(first) : !std::isxdigit(first)) return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long v = std::strtoul(text.c_str(), &end, base);
  if (errno != 0 || *end != '\0' || v > max) return false;
  *out = v;
  return true;
}

}  // namespace

Result<uint16_t> ParseAddress(const std::string& text) {
  const Status bad = Status::InvalidArgument("the address '" + text.substr(0, 40) +
                                             "' is not 0..65535, 0x0000..0xFFFF or HIGH:LOW");
  unsigned long v = 0;
  const size_t colon = text.find(':');
  if (colon != std::string::npos) {
    unsigned long hi = 0, lo = 0;
    // Each half is one decimal byte; "1:5" becomes 1 * 256 + 5 = 261, and "1:256" is refused.
    if (!ParseUnsigned(text.substr(0, colon), 10, 255, &hi) ||
        !ParseUnsigned(text.substr(colon + 1), 10, 255, &lo)) {
      return bad;
    }
    return static_cast<uint16_t>(hi << 8 | lo);
  }
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    if (!ParseUnsigned(text.substr(2), 16, 0xFFFF, &v)) return bad;
  } else if (!ParseUnsigned(text, 10, 0xFFFF, &v)) {
    return bad;
  }
  return static_cast<uint16_t>(v);
}

// Shows both forms, so 261 reads "261 (1:5)". This is display text; ParseAddress doesn't accept it
// back.
std::string FormatAddress(uint16_t address) {
  return std::to_string(address) + " (" + std::to_string(address >> 8) + ":" +
         std::to_string(address & 0xFF) + ")";
}

}  // namespace tervolin::app
