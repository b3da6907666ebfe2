// HTML pieces of the viewer's pages: escaping and the page frame.
#ifndef TERVOLIN_APPS_SERVE_HTML_H_
#define TERVOLIN_APPS_SERVE_HTML_H_

#include <string>
#include <string_view>

namespace tervolin::serve {

// Text for HTML content and quoted attribute values: & < > " ' escaped.
std::string HtmlEscape(std::string_view text);

// A number with `decimals` places, "–" for a value that is not finite.
std::string Fixed(double value, int decimals);

// A whole page: title (escaped here), extra head elements and the body
// (already HTML).
std::string Page(std::string_view title, std::string_view head, std::string_view body);

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_HTML_H_
