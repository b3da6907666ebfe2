// The wells a field folder's GT.cfg names by device address, read from
// the folder given rather than the current directory and without the
// library's shared address table: for a process that works for a folder
// it does not run in (another machine's workers, say). Reentrant.
#ifndef TERVOLIN_WELL_ADDRESSES_H_
#define TERVOLIN_WELL_ADDRESSES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tervolin/status.h"
#include "tervolin/visibility.h"

namespace tervolin {

struct WellAddressName {
  uint16_t address = 0;
  std::string well;  // GBK, as ReadJinghao gives it
};

// Each address folder/GT.cfg names, once, in address order, with the name
// ReadJinghao gives for it after ReadGTP in that folder (the first of two
// entries with one address wins). An address it does not name is " " to
// ReadJinghao. kNotFound when the file cannot be read.
TERVOLIN_EXPORT Result<std::vector<WellAddressName>> ReadFolderWellAddresses(
    const std::string& folder);

}  // namespace tervolin

#endif  // TERVOLIN_WELL_ADDRESSES_H_
