// FigureConditions.
#include "field/card_filter.h"

#include "field/sql_literal.h"
#include "field/user_time.h"

namespace tervolin::app {

// Builds the WHERE text for a card statement from the well, the two times and a ready-made
// condition, returning the first part's error that turns up. The lambda chooses WHERE or AND by
// whether the text is still empty, so the parts can be present in any combination.
Result<std::string> FigureConditions(const CardFilter& filter, std::string_view extra) {
  std::string where;
  auto add = [&where](const std::string& condition) {
    where += where.empty() ? " WHERE " : " AND ";
    where += condition;
  };
  if (filter.well) {
    Result<std::string> name = QuoteLiteral(*filter.well);
    if (!name.ok()) return name.status();
    add("ID = " + *name);
  }
  std::string from_text;
  if (filter.from) {
    Result<std::string> from = ParseUserTime(*filter.from, false);
    if (!from.ok()) return from.status();
    from_text = *from;
    add("RQ >= " + *QuoteLiteral(*from));
  }
  if (filter.to) {
    Result<std::string> to = ParseUserTime(*filter.to, true);
    if (!to.ok()) return to.status();
    // This is a string comparison: it follows time order because the texts are padded, and equal
    // bounds pass.
    if (!from_text.empty() && *to < from_text) {
      return Status::InvalidArgument("--from " + *filter.from + " lies after --to " + *filter.to);
    }
    add("RQ <= " + *QuoteLiteral(*to));
  }
  if (!extra.empty()) add(std::string(extra));
  return where;
}

}  // namespace tervolin::app
