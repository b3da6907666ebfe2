// The well address table and GT.cfg.
#include "config/well_addr.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gbk.h"
#include "platform/leading_int.h"

namespace tervolin {
namespace {

// The whole file, or false when it cannot be opened or read: a file that
// fails half way must not leave the table half loaded. Only a regular file
// is read: a FIFO or device planted as GT.cfg never blocks the caller
// (O_NONBLOCK, then fstat), and a table larger than any field's is no
// table.
bool ReadWholeFile(const char* name, std::string* bytes) {
  constexpr off_t kMaxTableBytes = off_t{16} << 20;
  const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxTableBytes;
  std::string data;
  char buffer[4096];
  while (ok) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    data.append(buffer, static_cast<size_t>(got));
    ok = data.size() <= static_cast<size_t>(kMaxTableBytes);
  }
  ::close(fd);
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
