// GT.cfg of the working folder the library reads from its current
// directory: the wells' device addresses.
#ifndef TERVOLIN_APPS_FIELD_ADDRESS_TABLE_H_
#define TERVOLIN_APPS_FIELD_ADDRESS_TABLE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace tervolin::app {

// A well of GT.cfg.
struct WellAddress {
  std::string name;  // UTF-8
  uint16_t address = 0;
  // GT.cfg's third and fifth fields as the file has them (GBK): the
  // library keeps the one and reads the other as "enabled" (使能); a table
  // written again keeps both.
  std::string tag = "T";
  std::string state = "\xCA\xB9\xC4\xDC";  // 使能 in GBK
};

// The wells the library's address table names (GT.cfg of the current
// directory, loaded with ReadGTP), in address order; each address once,
// with the name a lookup gives, and its line's third and fifth fields.
std::vector<WellAddress> ReadAddressTable();

// GT.cfg text (GBK, CR LF) for the wells, in their order.
std::string AddressTableText(const std::vector<WellAddress>& wells);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_FIELD_ADDRESS_TABLE_H_
