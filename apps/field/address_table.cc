// GT.cfg of the working folder, as the library reads it.
#include "field/address_table.h"

#include "tervolin/exports.h"
#include "tervolin/gbk.h"

namespace tervolin::app {

std::vector<WellAddress> ReadAddressTable() {
  ReadGTP();
  std::vector<WellAddress> wells;
  if (Postion <= 0) return wells;
  // Asking the library for every address gives exactly the names a lookup
  // finds (the first of two entries with one address wins).
  for (unsigned a = 0; a <= 0xFFFF; ++a) {
    const CString name = ReadJinghao(static_cast<unsigned short>(a));
    if (name == " ") continue;
    wells.push_back({GbkToUtf8(name.str()), static_cast<uint16_t>(a)});
  }
  return wells;
}

std::string AddressTableText(const std::vector<WellAddress>& wells) {
  std::string text = std::to_string(wells.size()) + "\r\n";
  for (const WellAddress& w : wells) {
    text += w.name + ";" + std::to_string(w.address >> 8) + ";T;" +
            std::to_string(w.address & 0xFF) + ";使能\r\n";
  }
  return Utf8ToGbk(text);
}

}  // namespace tervolin::app
