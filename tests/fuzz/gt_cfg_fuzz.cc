// GT.cfg: the input is split as one line by ParseWellAddrLine (checked
// against a plain split-and-drop-empty reading), then written as GT.cfg and
// loaded with ReadGTP; every loaded address must name the first entry that
// has it, and an address no entry has must name " ".
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "config/well_addr.h"
#include "fuzz_support.h"
#include "interface/library.h"
#include "platform/leading_int.h"
#include "tervolin/exports.h"

namespace {

using tervolin::WellAddrEntry;
using tervolin::fuzz::Escaped;

// Works out the expected fields by position among the non-empty pieces. "A;;1;T;2" gives A, 1, T,
// 2: Name "A", AddrHigh 1, Tag "T", AddrLow 2, and Enabled 0 because there is no fifth piece.
void CheckLine(std::string_view line) {
  std::vector<std::string> pieces;
  size_t start = 0;
  // A line ending in ';' brings start to line.size(), where the piece is empty and dropped; the
  // next step goes past the end and stops the loop.
  while (start <= line.size()) {
    size_t end = line.find(';', start);
    if (end == std::string_view::npos) end = line.size();
    if (end > start) pieces.emplace_back(line.substr(start, end - start));
    start = end + 1;
  }
  auto piece = [&pieces](size_t i) { return i < pieces.size() ? pieces[i] : std::string(); };
  auto number = [&pieces](size_t i) {
    // A missing number is expected as -1, which the range test in the table check below keeps out
    // of the addresses.
    return i < pieces.size() ? tervolin::LeadingInt(pieces[i]) : -1;
  };
  static const std::string kEnabled = "\xCA\xB9\xC4\xDC";  // GBK of the enabling word

  const WellAddrEntry e = tervolin::ParseWellAddrLine(line);
  const std::string where = "line \"" + Escaped(line) + "\"";
  FUZZ_CHECK(e.Name.str() == piece(0), where + " Name \"" + Escaped(e.Name.str()) + "\"");
  FUZZ_CHECK(e.AddrHigh == number(1), where + " AddrHigh " + std::to_string(e.AddrHigh));
  FUZZ_CHECK(e.Tag.str() == piece(2), where + " Tag \"" + Escaped(e.Tag.str()) + "\"");
  FUZZ_CHECK(e.AddrLow == number(3), where + " AddrLow " + std::to_string(e.AddrLow));
  FUZZ_CHECK(e.Enabled == (pieces.size() > 4 && pieces[4] == kEnabled ? 1 : 0),
             where + " Enabled " + std::to_string(e.Enabled));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tervolin::fuzz::EnterScratchDir();
  const std::string_view text = tervolin::fuzz::AsText(data, size);
  CheckLine(text);

  // One process runs many inputs, so the library is reset before each load; the checks below must
  // see only this file's entries.
  tervolin::ResetLibraryForTesting();
  tervolin::fuzz::WriteFile("GT.cfg", text);
  ReadGTP();

  const std::string first_line(text.substr(0, text.find('\n')));
  // A first line of "2000" is expected to give 1024 entries, and a negative number none.
  const int announced = std::clamp(tervolin::LeadingInt(first_line), 0, 1024);
  FUZZ_CHECK(Postion == announced,
             "Postion " + std::to_string(Postion) + " announced " + std::to_string(announced));

  const tervolin::WellAddrTable& table = tervolin::Lib().wells;
  std::map<int, int> first_entry;  // address -> first entry naming it
  for (int i = 0; i < Postion; ++i) {
    const WellAddrEntry& e = table.entries[i];
    // Each half must fit a byte, or two addresses would run together: high 0 with low 256 would
    // give 256, the same as high 1 with low 0.
    if (e.AddrHigh < 0 || e.AddrHigh > 255 || e.AddrLow < 0 || e.AddrLow > 255) continue;
    // emplace leaves an existing key alone, so the lowest index wins when entries share an
    // address. High 1 and low 2 give 258.
    first_entry.emplace(e.AddrHigh << 8 | e.AddrLow, i);
  }
  for (const auto& [address, index] : first_entry) {
    const CString name = tervolin::LookupWellName(tervolin::Lib().wells, Postion,
                                                  static_cast<unsigned short>(address));
    FUZZ_CHECK(name == table.entries[index].Name,
               "address " + std::to_string(address) + " gave \"" + Escaped(name.str()) +
                   "\", entry " + std::to_string(index) + " is \"" +
                   Escaped(table.entries[index].Name.str()) + "\"");
  }
  // A few addresses from the input itself, through the export.
  for (size_t i = 0; i + 1 < size && i < 16; i += 2) {
    // Byte pairs, high byte first: 01 02 asks for 258. At most eight pairs are tried, and an odd
    // last byte is left out. Unlike the loop above, this also reaches addresses that no entry has.
    const unsigned short address = static_cast<unsigned short>(data[i] << 8 | data[i + 1]);
    const CString name = ReadJinghao(address);
    const auto it = first_entry.find(address);
    const CString expected =
        it == first_entry.end() ? CString(" ") : table.entries[it->second].Name;
    FUZZ_CHECK(name == expected, "address " + std::to_string(address) + " gave \"" +
                                     Escaped(name.str()) + "\" expected \"" +
                                     Escaped(expected.str()) + "\"");
  }
  return 0;
}
