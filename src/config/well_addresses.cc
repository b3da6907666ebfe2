// ReadFolderWellAddresses: GT.cfg of a folder, on a table of the call's own.
#include "tervolin/well_addresses.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>

#include "config/well_addr.h"

namespace tervolin {

Result<std::vector<WellAddressName>> ReadFolderWellAddresses(const std::string& folder) {
  try {
    const std::string path = (std::filesystem::path(folder) / "GT.cfg").string();
    auto table = std::make_unique<WellAddrTable>();
    const int count = LoadGtCfgFile(path.c_str(), *table);
    if (count < 0) return Status::NotFound("cannot read " + path);
    // What LookupWellName finds for each address: the first entry that
    // matches it.
    std::vector<char> seen(0x10000, 0);
    std::vector<WellAddressName> wells;
    for (int i = 0; i < count; ++i) {
      const WellAddrEntry& e = table->entries[i];
      if (e.AddrHigh < 0 || e.AddrHigh > 0xFF || e.AddrLow < 0 || e.AddrLow > 0xFF) continue;
      const unsigned address = static_cast<unsigned>(e.AddrHigh << 8 | e.AddrLow);
      if (seen[address]) continue;
      seen[address] = 1;
      wells.push_back({static_cast<uint16_t>(address), e.Name.str()});
    }
    std::sort(wells.begin(), wells.end(),
              [](const WellAddressName& a, const WellAddressName& b) { return a.address < b.address; });
    return wells;
  } catch (const std::bad_alloc&) {
    return Status::Internal("out of memory");
  }
}

}  // namespace tervolin
