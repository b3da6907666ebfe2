// Text from the tables shown to people: bytes that are not UTF-8 (a name
// stored before names were checked) are written as visible escapes, never
// passed on raw.
#ifndef TERVOLIN_APPS_FIELD_TEXT_ESCAPE_H_
#define TERVOLIN_APPS_FIELD_TEXT_ESCAPE_H_

#include <string>
#include <string_view>

namespace tervolin::app {

// text with each byte that does not belong to a well-formed UTF-8
// sequence written as \xNN; valid text comes back unchanged.
std::string EscapeInvalidUtf8(std::string_view text);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_FIELD_TEXT_ESCAPE_H_
