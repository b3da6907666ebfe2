// The wells of a working folder with their parameters: GT.cfg's addresses
// joined with JingCS's rows, the parameters in SI units as the analysis
// reads them (Database::ReadWellParameters: the same float bits).
#ifndef TERVOLIN_APPS_FIELD_WELL_PARAMS_H_
#define TERVOLIN_APPS_FIELD_WELL_PARAMS_H_

#include <map>
#include <string>
#include <vector>

#include "field/address_table.h"
#include "tervolin/database.h"
#include "tervolin/jing_param.h"
#include "tervolin/status.h"

namespace tervolin::app {

struct FieldWell {
  WellAddress address;
  JingParam params;
};

// Every well's parameters by name, from JingCS (Database::ReadWellParameters).
// A row with a value that is missing or not a number is left out.
Result<std::map<std::string, JingParam>> ReadWellParameters(Database& db);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_FIELD_WELL_PARAMS_H_
