/*
 * Looks up one value in an INI file by scanning it line by line from the top until the key turns
 * up in a matching section. Both getters go through the same search and then cut the value to
 * their buffer size, so they differ only in conversion and in what a missing key yields. Nothing
 * is cached between calls.
 */
#include "storage/ini_file.h"

#include <fstream>
#include <sstream>
#include <string_view>

#include "platform/ascii_case.h"
#include "platform/leading_int.h"

namespace tervolin {
namespace {

// Buffers of the profile functions: 400 characters for a text, 100 for a
// number, each with room for the terminator.
constexpr size_t kTextBuffer = 400;
constexpr size_t kNumberBuffer = 100;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // The file is opened in binary and split at line feeds, so a CR LF file leaves a carriage return
  // at each line's end.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<std::string> IniFile::Find(const char* section, const char* key) const {
  std::ifstream in(path_, std::ios::binary);
  if (!in) return std::nullopt;
  std::string line;
  bool in_section = false;
  bool first = true;
  while (std::getline(in, line)) {
    std::string_view l = line;
    // Without this the mark would hide a "[" on the first line, and that section would not be
    // found.
    if (first && l.substr(0, 3) == "\xEF\xBB\xBF") l.remove_prefix(3);  // UTF-8 mark
    first = false;
    l = Trim(l);
    if (l.empty() || l.front() == ';') continue;
    if (l.front() == '[') {
      const size_t close = l.find(']');
      // A header with no closing bracket is ignored, and the section before it stays in force.
      if (close == std::string_view::npos) continue;
      // Worked out anew at each header, so a section that appears twice is searched in both
      // places.
      in_section = EqualsIgnoringAsciiCase(Trim(l.substr(1, close - 1)), section);
      continue;
    }
    if (!in_section) continue;
    const size_t eq = l.find('=');
    if (eq == std::string_view::npos) continue;
    if (!EqualsIgnoringAsciiCase(Trim(l.substr(0, eq)), key)) continue;
    // The first entry of a key counts.
    return std::string(Trim(l.substr(eq + 1)));
  }
  return std::nullopt;
}

CString IniFile::GetString(const char* section, const char* key) const {
  std::string value = Find(section, key).value_or("");
  if (value.size() > kTextBuffer - 1) value.resize(kTextBuffer - 1);
  return CString(std::move(value));
}

int IniFile::GetInt(const char* section, const char* key, int default_value) const {
  std::optional<std::string> value = Find(section, key);
  // Only a missing key takes the default; a key with an empty value goes on to LeadingInt.
  if (!value) return default_value;
  if (value->size() > kNumberBuffer - 1) value->resize(kNumberBuffer - 1);
  return LeadingInt(*value);
}

}  // namespace tervolin
