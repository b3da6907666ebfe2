// Device addresses as users write them and as the command shows them.
#ifndef TERVOLIN_APPS_FIELD_ADDRESS_TEXT_H_
#define TERVOLIN_APPS_FIELD_ADDRESS_TEXT_H_

#include <cstdint>
#include <string>

#include "tervolin/status.h"

namespace tervolin::app {

// The device address as the user writes it: decimal, 0x hexadecimal, or
// HIGH:LOW bytes.
Result<uint16_t> ParseAddress(const std::string& text);
std::string FormatAddress(uint16_t address);  // "261 (1:5)"

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_FIELD_ADDRESS_TEXT_H_
