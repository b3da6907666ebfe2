// The morning digest in words: the wells that need action, most urgent
// first, each with its status, onset, advice and numbers; then the wells
// that changed in the period; then one line for the rest. As Markdown
// (the digest command) and as an HTML fragment (the digest's page and the
// viewer's today page), the pictures named by the caller.
#ifndef TERVOLIN_APPS_FIELD_DIGEST_TEXT_H_
#define TERVOLIN_APPS_FIELD_DIGEST_TEXT_H_

#include <functional>
#include <string>
#include <vector>

#include "field/field_advice.h"

namespace tervolin::app {

// The digest's three parts of a field's advice.
struct DigestParts {
  std::vector<const WellAdviceEntry*> action;   // NeedsAction, in the field's order
  std::vector<const WellAdviceEntry*> changed;  // others with events in the period
  std::vector<const WellAdviceEntry*> rest;
};
DigestParts SplitDigest(const FieldAdvice& field);

// "18 more wells: 15 nothing to do, 3 to watch (K-103, K-107, K-111)".
std::string RestLine(const std::vector<const WellAdviceEntry*>& rest);

// "4.9 spm (measured)" of a figure, with its unit in words.
std::string FigureText(const AdviceFigure& figure);

// A picture of a well's newest card for the page: a link or a data URI;
// empty for none.
using PictureOf = std::function<std::string(const WellAdviceEntry&)>;

std::string DigestMarkdown(const FieldAdvice& field, const PictureOf& picture);
// well_href: the page of a well ("" for no links).
std::string DigestHtmlFragment(const FieldAdvice& field, const PictureOf& picture,
                               const std::function<std::string(const std::string&)>& well_href);
// A whole page around the fragment, with its own small style sheet.
std::string DigestHtmlPage(const FieldAdvice& field, const PictureOf& picture);

std::string HtmlText(const std::string& text);  // &, <, >, " escaped

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_FIELD_DIGEST_TEXT_H_
