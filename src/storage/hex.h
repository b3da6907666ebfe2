// Byte data as upper-case hexadecimal text, two digits a byte, high half
// first: the form packets and card points take in the tables.
#ifndef TERVOLIN_STORAGE_HEX_H_
#define TERVOLIN_STORAGE_HEX_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tervolin {

// Appends the digits of bytes[0..count-1] to text; false (nothing
// appended) when count is below 1.
bool BytesToHex(const uint8_t* bytes, int count, std::string* text);

// Decodes text into bytes (replacing their content). False, and bytes left
// empty, when the length is odd or a character is not "0"-"9", "A"-"F" or
// "a"-"f".
// An empty text gives no bytes and succeeds.
bool HexToBytes(std::string_view text, std::vector<uint8_t>* bytes);

}  // namespace tervolin

#endif  // TERVOLIN_STORAGE_HEX_H_
