// Escaping and the page frame.
#include "serve/html.h"

#include <cmath>
#include <cstdio>

#include "field/text_escape.h"

namespace tervolin::serve {

std::string HtmlEscape(std::string_view raw) {
  // Bytes that are not UTF-8 (a name stored before names were checked) are
  // shown as \xNN, never sent raw in a page that says it is UTF-8.
  const std::string text = app::EscapeInvalidUtf8(raw);
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string Fixed(double value, int decimals) {
  // printf would write infinity and NaN as words such as "inf"; the dash takes their place.
  if (!std::isfinite(value)) return "\xE2\x80\x93";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string Page(std::string_view title, std::string_view head, std::string_view body) {
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<link rel=\"icon\" href=\"data:,\">"
      "<link rel=\"stylesheet\" href=\"/static/viewer.css\"><title>";
  page += HtmlEscape(title);
  page += " \xC2\xB7 Tervolin</title>";
  page += head;
  page += "</head><body>";
  page += body;
  page += "</body></html>\n";
  return page;
}

}  // namespace tervolin::serve
