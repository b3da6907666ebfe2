// Setting.ini of the working folder.
#include "field/folder_settings.h"

#include <filesystem>
#include <sstream>

#include "field/read_whole_file.h"
#include "tervolin/gbk.h"

namespace tervolin::app {
namespace {

// Reads the database connection texts from an ini file, opens the database one of them names, and
// builds the text of such a file. ReadFolderSettings converts the bytes to UTF-8 and takes them
// line by line, with Trim and Lower making outer blanks and letter case irrelevant to section and
// key names. OpenFolderDatabase starts from that result and hands pDb to Database::Open.
std::string Trim(std::string s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

}  // namespace

Result<FolderSettings> ReadFolderSettings() {
  Result<std::string> text = ReadWholeFile("Setting.ini");
  if (!text.ok()) {
    return Status::NotFound("no Setting.ini in " + std::filesystem::current_path().string() +
                            ": make the folder with `tervolin init`");
  }
  FolderSettings settings;
  // The second byte of a GBK character can equal ']' or an ASCII letter, so conversion comes
  // before anything is searched or lowercased.
  std::istringstream in(GbkToUtf8(*text));
  std::string line, section;
  bool have_db = false, have_dba = false;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[') {
      section = Lower(Trim(line.substr(1, line.find(']') - 1)));
      continue;
    }
    // Splitting at the first '=' leaves later ones in the value: pDb=a=b gives a=b.
    const size_t eq = line.find('=');
    if (eq == std::string::npos || section != "dbconnection") continue;
    const std::string key = Lower(Trim(line.substr(0, eq)));
    // The first value of a key counts, as the library reads it.
    if (key == "pdb" && !have_db) settings.pDb = Trim(line.substr(eq + 1)), have_db = true;
    if (key == "pdba" && !have_dba) settings.pDba = Trim(line.substr(eq + 1)), have_dba = true;
  }
  // Also reached when the first pDb line has an empty value, since that line already set have_db.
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
    return Status(db.status().code(),
                  "cannot open the database Setting.ini names (pDb): " + db.status().message());
  }
  return db;
}

std::string SettingsText(const std::string& pDb, const std::string& pDba) {
  // The values go in unescaped, so each has to fit on one line.
  return Utf8ToGbk("[DbConnection]\r\npDb=" + pDb + "\r\npDba=" + pDba + "\r\n");
}

}  // namespace tervolin::app
