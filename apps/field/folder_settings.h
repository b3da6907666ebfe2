// Setting.ini of the working folder the library reads from its current
// directory: the database connection texts.
#ifndef TERVOLIN_APPS_FIELD_FOLDER_SETTINGS_H_
#define TERVOLIN_APPS_FIELD_FOLDER_SETTINGS_H_

#include <memory>
#include <string>

#include "tervolin/database.h"
#include "tervolin/status.h"

namespace tervolin::app {

// The connection texts of Setting.ini in the current directory, UTF-8.
struct FolderSettings {
  std::string pDb;   // JingCS, dly, Figure
  std::string pDba;  // GTCureData
};

// Fails (kNotFound) when Setting.ini is absent or names no pDb: the
// folder was not set up with `tervolin init`.
Result<FolderSettings> ReadFolderSettings();

// The database Setting.ini's pDb names, on a connection of its own.
Result<std::unique_ptr<Database>> OpenFolderDatabase();

// Setting.ini text (GBK, CR LF) naming both databases.
std::string SettingsText(const std::string& pDb, const std::string& pDba);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_FIELD_FOLDER_SETTINGS_H_
