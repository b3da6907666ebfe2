// GT.cfg of the working folder, as the library reads it.
#include "field/address_table.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

#include "field/read_whole_file.h"

#include "tervolin/exports.h"
#include "tervolin/gbk.h"

namespace tervolin::app {

namespace {

// The third and fifth fields of GT.cfg's lines by address (the first line
// of an address wins, as in a lookup). Fields are split as the library
// splits them: runs of ';' are one separator.
std::map<uint16_t, std::pair<std::string, std::string>> LineFields() {
  std::map<uint16_t, std::pair<std::string, std::string>> out;
  Result<std::string> text = ReadWholeFile("GT.cfg");
  if (!text.ok()) return out;
  std::istringstream lines(*text);
  std::string line;
  std::getline(lines, line);  // the count
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    for (size_t at = 0; at < line.size() && fields.size() < 5;) {
      if (line[at] == ';') {
        ++at;
        continue;
      }
      const size_t end = std::min(line.find(';', at), line.size());
      fields.push_back(line.substr(at, end - at));
      at = end;
    }
    if (fields.size() < 4) continue;
    const int high = std::atoi(fields[1].c_str()), low = std::atoi(fields[3].c_str());
    if (high < 0 || high > 255 || low < 0 || low > 255) continue;
    out.emplace(static_cast<uint16_t>(high << 8 | low),
                std::pair{fields[2], fields.size() > 4 ? fields[4] : std::string()});
  }
  return out;
}

}  // namespace

std::vector<WellAddress> ReadAddressTable() {
  ReadGTP();
  std::vector<WellAddress> wells;
  if (Postion <= 0) return wells;
  const auto fields = LineFields();
  // Asking the library for every address gives exactly the names a lookup
  // finds (the first of two entries with one address wins).
  for (unsigned a = 0; a <= 0xFFFF; ++a) {
    const CString name = ReadJinghao(static_cast<unsigned short>(a));
    if (name == " ") continue;
    WellAddress well{GbkToUtf8(name.str()), static_cast<uint16_t>(a)};
    if (auto at = fields.find(static_cast<uint16_t>(a)); at != fields.end()) {
      well.tag = at->second.first;
      well.state = at->second.second;
    }
    wells.push_back(std::move(well));
  }
  return wells;
}

std::string AddressTableText(const std::vector<WellAddress>& wells) {
  std::string text = Utf8ToGbk(std::to_string(wells.size()) + "\r\n");
  for (const WellAddress& w : wells) {
    // The tag and state are GBK as read; an empty tag would shift the
    // fields (runs of ';' are one separator).
    text += Utf8ToGbk(w.name) + ";" + std::to_string(w.address >> 8) + ";" +
            (w.tag.empty() ? std::string("T") : w.tag) + ";" +
            std::to_string(w.address & 0xFF) + ";" + w.state + "\r\n";
  }
  return text;
}

}  // namespace tervolin::app
