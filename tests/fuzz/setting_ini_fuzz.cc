// Setting.ini: the input is written as the file and read with the settings
// load the database operations make, and with IniFile directly; every value
// must agree between the two, between differently spelt section and key
// names, and between a text read and a number read of the same key. The
// two connection texts then go through ParseConnectionText.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "interface/library.h"
#include "platform/leading_int.h"
#include "storage/db_backend.h"
#include "storage/ini_file.h"
#include "storage/storage.h"

namespace {

using tervolin::IniFile;
using tervolin::fuzz::Escaped;

struct Key {
  const char* section;
  const char* key;
  const char* other_spelling_section;
  const char* other_spelling_key;
};

constexpr Key kKeys[] = {
    {"Server", "system", "SERVER", "System"},
    {"Server", "version", "server", "VERSION"},
    {"Server", "listen_port", "sErVeR", "Listen_Port"},
    {"Server", "max_client", "SERVER", "MAX_CLIENT"},
    {"DbConnection", "pDb", "dbconnection", "PDB"},
    {"DbConnection", "pDba", "DBCONNECTION", "pdba"},
    {"Timer", "timespan", "timer", "TimeSpan"},
};

// A text read and a number read of one key agree: a missing key gives the
// default (and the empty text), a present one the leading integer of at
// most its first 99 characters.
int CheckKey(const IniFile& ini, const Key& k) {
  const std::string where = std::string("[") + k.section + "] " + k.key;
  const CString text = ini.GetString(k.section, k.key);
  FUZZ_CHECK(text.GetLength() <= 399, where + " length " + std::to_string(text.GetLength()));
  FUZZ_CHECK(ini.GetString(k.other_spelling_section, k.other_spelling_key) == text,
             where + " spelt otherwise");
  const int a = ini.GetInt(k.section, k.key, -1);
  const int b = ini.GetInt(k.section, k.key, 7);
  if (a != b) {
    FUZZ_CHECK(a == -1 && b == 7 && text.IsEmpty(), where + " \"" + Escaped(text.str()) + "\"");
  } else {
    FUZZ_CHECK(a == tervolin::LeadingInt(text.str().substr(0, 99)),
               where + " number " + std::to_string(a) + " of \"" + Escaped(text.str()) + "\"");
  }
  return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tervolin::fuzz::EnterScratchDir();
  tervolin::fuzz::WriteFile("Setting.ini", tervolin::fuzz::AsText(data, size));

  const IniFile ini("./Setting.ini");
  int numbers[7];
  for (int i = 0; i < 7; ++i) numbers[i] = CheckKey(ini, kKeys[i]);

  tervolin::Lib().storage.Reset();
  tervolin::Lib().storage.LoadSettings();
  const tervolin::DbSettings& s = tervolin::Lib().storage.settings();
  FUZZ_CHECK(s.loaded);
  FUZZ_CHECK(s.system == ini.GetString("Server", "system"));
  FUZZ_CHECK(s.version == ini.GetString("Server", "version"));
  FUZZ_CHECK(s.listen_port == numbers[2] && s.max_client == numbers[3] && s.timespan == numbers[6]);
  FUZZ_CHECK(s.pDb == ini.GetString("DbConnection", "pDb"));
  FUZZ_CHECK(s.pDba == ini.GetString("DbConnection", "pDba"));

  for (const CString* text : {&s.pDb, &s.pDba}) {
    const auto info = tervolin::ParseConnectionText(text->str());
    if (info && info->provider == tervolin::DbProvider::kSqlite) {
      FUZZ_CHECK(!info->data_source.empty(), Escaped(text->str()));
    }
  }
  tervolin::Lib().storage.Reset();
  return 0;
}
