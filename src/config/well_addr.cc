// The well address table and GT.cfg.
#include "config/well_addr.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/gbk.h"
#include "platform/leading_int.h"
#include "platform/unique_file.h"

namespace tervolin {
namespace {

// The whole file, or false when it cannot be opened or read: a file that
// fails half way must not leave the table half loaded.
bool ReadWholeFile(const char* name, std::string* bytes) {
  const UniqueFile file = OpenFile(name, "rb");
  if (!file) return false;
  std::string data;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) data.append(buffer, got);
  const bool ok = std::ferror(file.get()) == 0;
  if (ok) *bytes = std::move(data);
  return ok;
}

// Lines ended by LF or CR LF; a last line without its LF still counts.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Number of entries the host says are in use, kept inside the table.
int EntriesInUse(int in_use) {
  if (in_use < 0) return 0;
  return in_use < kWellAddrCapacity ? in_use : kWellAddrCapacity;
}

}  // namespace

WellAddrEntry ParseWellAddrLine(std::string_view line) {
  static const CString kEnabled = Gbk("使能");
  // Runs of ';' are one separator and leading or trailing ones vanish, so
  // the n-th non-empty piece is the n-th field.
  std::string_view fields[5];
  int found = 0;
  size_t pos = 0;
  while (found < 5 && pos < line.size()) {
    if (line[pos] == ';') {
      ++pos;
      continue;
    }
    size_t end = line.find(';', pos);
    if (end == std::string_view::npos) end = line.size();
    fields[found++] = line.substr(pos, end - pos);
    pos = end;
  }
  WellAddrEntry entry;
  entry.Name = CString(fields[0]);
  entry.AddrHigh = found > 1 ? LeadingInt(fields[1]) : -1;
  entry.Tag = CString(fields[2]);
  entry.AddrLow = found > 3 ? LeadingInt(fields[3]) : -1;
  entry.Enabled = found > 4 && CString(fields[4]) == kEnabled ? 1 : 0;
  return entry;
}

int LoadGtCfg(WellAddrTable& table) { return LoadGtCfgFile("GT.cfg", table); }

int LoadGtCfgFile(const char* path, WellAddrTable& table) {
  std::string text;
  if (!ReadWholeFile(path, &text)) return -1;
  const std::vector<std::string_view> lines = SplitLines(text);
  int count = lines.empty() ? 0 : LeadingInt(lines[0]);
  if (count < 0) count = 0;
  if (count > kWellAddrCapacity) count = kWellAddrCapacity;
  for (int i = 0; i < count; ++i) {
    const size_t line = static_cast<size_t>(i) + 1;
    table.entries[i] = ParseWellAddrLine(line < lines.size() ? lines[line] : std::string_view());
  }
  return count;
}

CString LookupWellName(const WellAddrTable& table, int in_use, unsigned short address) {
  const int high = address >> 8;
  const int low = address & 0xFF;
  const int n = EntriesInUse(in_use);
  for (int i = 0; i < n; ++i) {
    const WellAddrEntry& entry = table.entries[i];
    if (entry.AddrHigh == high && entry.AddrLow == low) return entry.Name;
  }
  return CString(" ");
}

}  // namespace tervolin
