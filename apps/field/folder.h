// The working folder the library reads from its current directory:
// Setting.ini (database connection texts) and GT.cfg (device addresses).
#ifndef TERVOLIN_APPS_FIELD_FOLDER_H_
#define TERVOLIN_APPS_FIELD_FOLDER_H_

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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

// A well of GT.cfg.
struct WellAddress {
  std::string name;  // UTF-8
  uint16_t address = 0;
};

// The wells the library's address table names (GT.cfg of the current
// directory, loaded with ReadGTP), in address order; each address once,
// with the name a lookup gives.
std::vector<WellAddress> ReadAddressTable();

// GT.cfg text (GBK, CR LF) for the wells, in their order.
std::string AddressTableText(const std::vector<WellAddress>& wells);

// Writes a file whole: to a temporary beside it, then renamed over it, so
// a reader never sees half of it.
Status WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes);

// Reads a file whole.
Result<std::string> ReadWholeFile(const std::filesystem::path& path);

// The device address as the user writes it: decimal, 0x hexadecimal, or
// HIGH:LOW bytes.
Result<uint16_t> ParseAddress(const std::string& text);
std::string FormatAddress(uint16_t address);  // "261 (1:5)"

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_FIELD_FOLDER_H_
