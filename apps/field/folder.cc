// Setting.ini and GT.cfg of the working folder.
#include "field/folder.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tervolin/database.h"
#include "tervolin/exports.h"
#include "tervolin/gbk.h"

namespace tervolin::app {
namespace {

// Reads and writes the text files of the working folder and converts device addresses between
// numbers and text. Files hold GBK while the program works in UTF-8, so text is converted right
// after reading and once more when a finished file text is built. Settings run from ReadWholeFile
// through a line parser into Database::Open, whereas the address table is asked of the library,
// whose state ReadGTP has to load first.
std::string Trim(std::string s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// Changes ASCII letters only, so the bytes of multibyte UTF-8 characters pass through and the
// locale plays no part.
std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

bool ParseUnsigned(const std::string& text, int base, unsigned long max, unsigned long* out) {
  if (text.empty()) return false;
  const unsigned char first = static_cast<unsigned char>(text[0]);
  // strtoul would skip leading blanks and accept a sign, turning "-1" into a huge number;
  // demanding a digit first rules both out.
  if (base == 10 ? !std::isdigit(first) : !std::isxdigit(first)) return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long v = std::strtoul(text.c_str(), &end, base);
  // errno catches a value too large for unsigned long, *end catches trailing characters such as
  // the x in "12x", and max applies the caller's range.
  if (errno != 0 || *end != '\0' || v > max) return false;
  *out = v;
  return true;
}

}  // namespace

// Binary mode keeps CR LF as it stands. The final check looks at in, not out: an empty file sets
// the fail bit of out, yet still counts as read and gives an empty text.
Result<std::string> ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Status::NotFound("cannot read " + path.string() + ": " + std::strerror(errno));
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) return Status::Io("cannot read " + path.string());
  return out.str();
}

// The temporary lies in the target's own directory, so the rename stays within one file system.
// Until that rename the old file is untouched, and a failed write removes the temporary.
Status WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::path temp = path;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    // Tested after the flush, so that an error in handing over buffered bytes is seen before the
    // old file is replaced.
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      return Status::Io("cannot write " + path.string());
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return Status::Io("cannot write " + path.string() + ": " + ec.message());
  }
  return Status::Ok();
}

Result<FolderSettings> ReadFolderSettings() {
  Result<std::string> text = ReadWholeFile("Setting.ini");
  if (!text.ok()) {
    return Status::NotFound("no Setting.ini in " + std::filesystem::current_path().string() +
                            ": make the folder with `tervolin init`");
  }
  FolderSettings settings;
  std::istringstream in(GbkToUtf8(*text));
  std::string line, section;
  bool have_db = false, have_dba = false;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[') {
      // For "[DbConnection]" the bracket is at 13, giving the 12 characters between. Without a
      // closing bracket the count is huge and substr takes the rest of the line.
      section = Lower(Trim(line.substr(1, line.find(']') - 1)));
      continue;
    }
    // Splits at the first '=', so a value may contain more of them, as connection texts do.
    const size_t eq = line.find('=');
    if (eq == std::string::npos || section != "dbconnection") continue;
    const std::string key = Lower(Trim(line.substr(0, eq)));
    // The first value of a key counts, as the library reads it.
    if (key == "pdb" && !have_db) settings.pDb = Trim(line.substr(eq + 1)), have_db = true;
    if (key == "pdba" && !have_dba) settings.pDba = Trim(line.substr(eq + 1)), have_dba = true;
  }
  if (settings.pDb.empty()) {
    return Status::NotFound("Setting.ini names no database (pDb in [DbConnection])");
  }
  return settings;
}

Result<std::unique_ptr<Database>> OpenFolderDatabase() {
  Result<FolderSettings> settings = ReadFolderSettings();
  if (!settings.ok()) return settings.status();
  Result<std::unique_ptr<Database>> db = Database::Open(settings->pDb);
  if (!db.ok()) {
    // Keeps the code of the failure and adds to the message where the database name came from.
    return Status(db.status().code(),
                  "cannot open the database Setting.ini names (pDb): " + db.status().message());
  }
  return db;
}

// ReadFolderSettings reads this back: a value must fit on one line, and blanks around it are
// trimmed there.
std::string SettingsText(const std::string& pDb, const std::string& pDba) {
  return Utf8ToGbk("[DbConnection]\r\npDb=" + pDb + "\r\npDba=" + pDba + "\r\n");
}

std::vector<WellAddress> ReadAddressTable() {
  ReadGTP();
  std::vector<WellAddress> wells;
  // An empty table is answered here, without 65536 lookups.
  if (Postion <= 0) return wells;
  // Asking the library for every address gives exactly the names a lookup
  // finds (the first of two entries with one address wins).
  for (unsigned a = 0; a <= 0xFFFF; ++a) {
    // The counter is wider than 16 bits so that it can pass 0xFFFF and end the loop.
    const CString name = ReadJinghao(static_cast<unsigned short>(a));
    // A single blank is what a lookup gives for an address without a well.
    if (name == " ") continue;
    wells.push_back({GbkToUtf8(name.str()), static_cast<uint16_t>(a)});
  }
  return wells;
}

std::string AddressTableText(const std::vector<WellAddress>& wells) {
  std::string text = std::to_string(wells.size()) + "\r\n";
  for (const WellAddress& w : wells) {
    // Address 261 is written as high byte 1 and low byte 5, around the T field.
    text += w.name + ";" + std::to_string(w.address >> 8) + ";T;" +
            std::to_string(w.address & 0xFF) + ";使能\r\n";
  }
  return Utf8ToGbk(text);
}

Result<uint16_t> ParseAddress(const std::string& text) {
  const Status bad = Status::InvalidArgument("the address '" + text.substr(0, 40) +
                                             "' is not 0..65535, 0x0000..0xFFFF or HIGH:LOW");
  unsigned long v = 0;
  const size_t colon = text.find(':');
  if (colon != std::string::npos) {
    unsigned long hi = 0, lo = 0;
    if (!ParseUnsigned(text.substr(0, colon), 10, 255, &hi) ||
        !ParseUnsigned(text.substr(colon + 1), 10, 255, &lo)) {
      return bad;
    }
    // Both halves were held to 255, so they cannot overlap: "1:5" gives 1 * 256 + 5 = 261.
    return static_cast<uint16_t>(hi << 8 | lo);
  }
  // A bare "0x" is too short for this branch and fails as decimal at the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    if (!ParseUnsigned(text.substr(2), 16, 0xFFFF, &v)) return bad;
  } else if (!ParseUnsigned(text, 10, 0xFFFF, &v)) {
    return bad;
  }
  return static_cast<uint16_t>(v);
}

std::string FormatAddress(uint16_t address) {
  return std::to_string(address) + " (" + std::to_string(address >> 8) + ":" +
         std::to_string(address & 0xFF) + ")";
}

}  // namespace tervolin::app
