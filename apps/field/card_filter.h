// Which cards a command works on, and the conditions of the statements
// that read them (for ReadDataBase and ReadDataBaseF, which take a whole
// statement text: every literal is quoted, every time checked).
#ifndef TERVOLIN_APPS_FIELD_CARD_FILTER_H_
#define TERVOLIN_APPS_FIELD_CARD_FILTER_H_

#include <optional>
#include <string>
#include <string_view>

#include "tervolin/status.h"

namespace tervolin::app {

// Which cards a command works on; empty parts select everything.
struct CardFilter {
  std::optional<std::string> well;  // UTF-8 well name
  std::optional<std::string> from;  // as the user typed it
  std::optional<std::string> to;
};

// "WHERE ..." conditions on table Figure (ID and RQ), joined with AND, to
// which extra (already safe) conditions are added. The statement is UTF-8;
// convert it to GBK for the export. Empty when nothing is selected.
Result<std::string> FigureConditions(const CardFilter& filter, std::string_view extra = {});

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_FIELD_CARD_FILTER_H_
