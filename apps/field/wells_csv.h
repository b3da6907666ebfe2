// The wells file of `tervolin wells import`: a UTF-8 CSV whose header names
// the JingCS columns (in table units: mm, MPa, m, ...) and AddrHigh and
// AddrLow, the device address bytes that become GT.cfg entries.
#ifndef TERVOLIN_APPS_FIELD_WELLS_CSV_H_
#define TERVOLIN_APPS_FIELD_WELLS_CSV_H_

#include <cstdint>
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
  uint16_t address = 0;             // AddrHigh << 8 | AddrLow
  std::vector<std::string> values;  // per ParameterColumns(), as written
};

// Parses and checks every row. Fails (kInvalidArgument) with
// "FILE:LINE: column NAME: reason" on the first row that does not parse, a
// missing or unknown column, a name used twice, or an address used twice.
Result<std::vector<WellRow>> ParseWellsCsv(std::string_view text, const std::string& file,
                                           const std::string& today);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_FIELD_WELLS_CSV_H_
