// The well address table: device address -> well name, loaded from GT.cfg.
#ifndef TERVOLIN_CONFIG_WELL_ADDR_H_
#define TERVOLIN_CONFIG_WELL_ADDR_H_

#include <string_view>

#include "tervolin/cstring.h"

namespace tervolin {

constexpr int kWellAddrCapacity = 1024;

struct WellAddrEntry {
  CString Name;      // well name (GBK), 1st field
  int AddrHigh = 0;  // compared with the address's high byte, 2nd field
  CString Tag;       // 3rd field, kept only
  int AddrLow = 0;   // compared with the address's low byte, 4th field
  int Enabled = 0;   // 1 when the 5th field is exactly "使能" (GBK)
};

struct WellAddrTable {
  WellAddrEntry entries[kWellAddrCapacity];
};

// Loads GT.cfg of the current directory into table and returns the number
// of entries it announces (0 to kWellAddrCapacity); a file that cannot be
// opened or read changes nothing and gives -1.
int LoadGtCfg(WellAddrTable& table);
// The same from the file at path.
int LoadGtCfgFile(const char* path, WellAddrTable& table);

// Name of the first of the first in_use entries matching address, else " ".
// in_use is the host's to write: a value outside the table is kept inside.
CString LookupWellName(const WellAddrTable& table, int in_use, unsigned short address);

// Splits one GT.cfg line into entry's fields. A field the line lacks
// becomes the empty text, or -1 (matches no address) for AddrHigh and
// AddrLow, so nothing of an earlier load survives.
WellAddrEntry ParseWellAddrLine(std::string_view line);

}  // namespace tervolin

#endif  // TERVOLIN_CONFIG_WELL_ADDR_H_
