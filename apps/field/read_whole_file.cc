// Whole files read.
#include "field/read_whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "field/input_file.h"

namespace tervolin::app {

// Opens the path, checks the type and size of what was opened, then reads it in pieces of up to 64
// KiB until a read gives 0 bytes. The checks use the descriptor and not the path, so the file
// checked is the file read even if the path is replaced meanwhile.
Result<std::string> ReadWholeFile(const std::filesystem::path& path) {
  // O_NONBLOCK: a FIFO planted as a settings file never blocks the command.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Status::NotFound("cannot read " + path.string() + ": " + std::strerror(errno));
  InputFile input(fd, path.string());
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    return Status::InvalidArgument("cannot read " + path.string() + ": not a regular file");
  }
  if (static_cast<uint64_t>(st.st_size) > kDefaultMaxFileBytes) {
    return Status::ResourceExhausted(path.string() + " is larger than " +
                                     BytesText(kDefaultMaxFileBytes));
  }
  std::string out;
  char buffer[1 << 16];
  for (;;) {
    Result<size_t> got = ReadSome(input, buffer, sizeof buffer, nullptr);
    if (!got.ok()) return got.status();
    if (*got == 0) break;
    out.append(buffer, *got);
    // The file can grow after fstat, so the bytes actually read are held to the limit too.
    if (out.size() > kDefaultMaxFileBytes) {
      return Status::ResourceExhausted(path.string() + " is larger than " +
                                       BytesText(kDefaultMaxFileBytes));
    }
  }
  return out;
}

}  // namespace tervolin::app
