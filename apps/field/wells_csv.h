// The wells file of `tervolin wells import`: a UTF-8 CSV whose header names
// the well (JingM) and any of the JingCS columns (in table units: mm, MPa,
// m, ...), and AddrHigh and AddrLow, the device address bytes that become
// GT.cfg entries, for a well whose cards a terminal sends.
#ifndef TERVOLIN_APPS_FIELD_WELLS_CSV_H_
#define TERVOLIN_APPS_FIELD_WELLS_CSV_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tervolin/status.h"

namespace tervolin::app {

// The 26 parameter columns of JingCS, in the order of JingParam.
const std::vector<std::string>& ParameterColumns();

struct WellRow {
  int line = 0;
  std::string name;                 // JingM, UTF-8
  std::string date;                 // RQ (today when the file has none)
  std::optional<uint16_t> address;  // AddrHigh << 8 | AddrLow; none: no GT.cfg line
  std::vector<std::string> values;  // per ParameterColumns(), as written
  // The optional loading columns the file gives (LoadingColumns(), by
  // name), as written; checked.
  std::map<std::string, std::string> loading;
  std::vector<std::string> assumed; // the columns filled from their defaults
};

// Parses and checks every row. A column may be named with its unit as a
// suffix ("Dp_mm", "Lp (m)"); columns left out (or left empty) take the
// defaults WellsTemplate documents and are named in the row's assumed;
// lines starting with '#' are comments. Fails
// (kInvalidArgument) with "FILE:LINE: column NAME: reason" on the first row
// that does not parse, a value a well cannot have (naming the unit it was
// likely written in: "0.0381 mm is not a plunger diameter (12-150 mm): is
// it in m? (38.1 mm)"), rod sections that do not reach the pump, a name or
// an address used twice; with every missing required column at once, or
// an unknown column, or a header
// without JingM.
// A wells file to fill in: a comment line per column with its unit,
// meaning and default, the header, and a sample row.
std::string WellsTemplate();

// Why a well name cannot be written to GT.cfg and the tables, or empty: it
// is empty or longer than 100 bytes, holds a control character or ';' (the
// separator of GT.cfg), is not valid UTF-8, or holds a character GBK cannot
// (it would come back as '?' and two names could collide).
std::string WellNameProblem(const std::string& name);

Result<std::vector<WellRow>> ParseWellsCsv(std::string_view text, const std::string& file,
                                           const std::string& today);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_FIELD_WELLS_CSV_H_
