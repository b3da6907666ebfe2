// What the tool knows about its wells beyond JingCS and GT.cfg, in a table
// of its own beside them in the field's database (TervolinWell): which of a
// well's JingCS values were assumed rather than given, and whether its
// cards were analysed with parameters it no longer has (reanalyze takes
// them). A table rather than a file beside GT.cfg so that a well's
// parameters and its marks change in one transaction, and every reader of
// the database (the command, the viewer, Python) sees the same marks.
// JingCS, GT.cfg and the card tables keep their form: a well without a
// row here is one whose every value was given.
#ifndef TERVOLIN_APPS_FIELD_WELL_MARKS_H_
#define TERVOLIN_APPS_FIELD_WELL_MARKS_H_

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tervolin/database.h"
#include "tervolin/jing_param.h"
#include "tervolin/status.h"

namespace tervolin::app {

struct WellMarks {
  std::vector<std::string> assumed;  // JingCS column names, in their order
  bool stale = false;                // cards analysed with other parameters
};

// Creates the table when the database has none (an older field).
Status EnsureWellMarksTable(Database& db);

// Every well's marks by name (UTF-8); none when the table is missing.
Result<std::map<std::string, WellMarks>> ReadWellMarks(Database& db);

// One well's marks; none when it has none or the table cannot be read (a
// field made before it).
std::optional<WellMarks> ReadWellMark(Database& db, const std::string& well);

// Replaces a well's marks, inside the caller's transaction.
Status WriteWellMarks(Database& db, const std::string& well, const WellMarks& marks);

// Clears the stale flag of a well once its cards are analysed again.
Status ClearStale(Database& db, const std::string& well);

// For people: what was assumed of a well, e.g. "assumed: pump at 810 m,
// 44 mm plunger, 22 mm rods, stroke rate 6/min and 14 other values".
// params: the well's JingCS values in SI units (ReadWellParameters).
// Empty when nothing was assumed.
std::string AssumedText(const WellMarks& marks, const JingParam& params);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_FIELD_WELL_MARKS_H_
