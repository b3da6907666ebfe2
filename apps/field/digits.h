// Fixed-width decimal fields of a text, as dates and times write them.
#ifndef TERVOLIN_APPS_FIELD_DIGITS_H_
#define TERVOLIN_APPS_FIELD_DIGITS_H_

#include <cstddef>
#include <string_view>

namespace tervolin::app {

// The decimal number of exactly `digits` digits at s[at], into *out;
// false when s is too short or a character is not a digit.
bool ReadNumber(std::string_view s, size_t at, size_t digits, int* out);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_FIELD_DIGITS_H_
