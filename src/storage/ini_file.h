// IniFile: reads values of one INI file the way the platform's profile
// functions do. Section and key names are case-insensitive and trimmed, a
// line starting with ";" is a comment, and a ";" inside a value is part of
// the value. The file is read afresh on every call; a missing file reads as
// empty.
#ifndef TERVOLIN_STORAGE_INI_FILE_H_
#define TERVOLIN_STORAGE_INI_FILE_H_

#include <optional>
#include <string>

#include "tervolin/cstring.h"

namespace tervolin {

class IniFile {
 public:
  explicit IniFile(std::string path) : path_(std::move(path)) {}

  // Text of section/key, at most 399 characters; empty when missing.
  CString GetString(const char* section, const char* key) const;

  // Leading decimal integer of the value (read as at most 99 characters);
  // the default when the key is missing, 0 when it is empty.
  int GetInt(const char* section, const char* key, int default_value) const;

 private:
  std::optional<std::string> Find(const char* section, const char* key) const;

  std::string path_;
};

}  // namespace tervolin

#endif  // TERVOLIN_STORAGE_INI_FILE_H_
