// ReadWellParameters: the library's reader, its one scaling.
#include "field/well_params.h"

namespace tervolin::app {

Result<std::map<std::string, JingParam>> ReadWellParameters(Database& db) {
  Result<std::map<std::string, JingParam>> wells = db.ReadWellParameters();
  if (!wells.ok()) return Status::Database("cannot read JingCS: " + wells.status().message());
  return wells;
}

}  // namespace tervolin::app
