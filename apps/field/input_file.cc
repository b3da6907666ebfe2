// Inputs opened by their kind and read once, with read errors as errors.
#include "field/input_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tervolin::app {

// Opens a path or standard input as an owned descriptor, accepts or refuses it by its file type,
// and reads it to its end. OpenInputFile hands back an InputFile, whose destructor closes the
// descriptor; ReadWholeInput opens one and calls ReadSome chunk by chunk until it returns 0. An
// optional stop flag is looked at before each wait and ends the reading with an error.
InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(other.fd_), name_(std::move(other.name_)) {
  // The source gives up its descriptor, or its destructor would close the one now held here.
  other.fd_ = -1;
}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    name_ = std::move(other.name_);
    other.fd_ = -1;
  }
  return *this;
}

// Afterwards the object holds -1, so its destructor closes nothing.
int InputFile::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

Result<InputFile> OpenInputFile(const std::string& path) {
  const bool standard = path == "-";
  const std::string name = standard ? "standard input" : path;
  int fd = -1;
  if (standard) {
    // The InputFile owns a duplicate numbered 3 or higher, so closing it leaves descriptor 0 open.
    fd = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) return Status::Io("cannot read standard input: " + std::string(std::strerror(errno)));
  } else {
    // O_NOCTTY: naming a terminal never makes it ours. A FIFO waits here
    // for its writer; SIGINT/SIGTERM end the wait (EINTR).
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      // Saved first, because building the message may change errno.
      const int error = errno;
      const std::string why = "cannot read " + name + ": " + std::strerror(error);
      return error == ENOENT ? Status::NotFound(why) : Status::Io(why);
    }
  }
  // Ownership starts before the type checks, so each refusal below closes the descriptor on
  // return.
  InputFile input(fd, name);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Status::Io("cannot read " + name + ": " + std::strerror(errno));
  if (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return input;
  if (S_ISDIR(st.st_mode)) return Status::InvalidArgument(name + " is a folder, not a file");
  if (S_ISCHR(st.st_mode) && ::isatty(fd)) {
    return Status::InvalidArgument(name + " is a terminal: give a file, or pipe one in");
  }
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    return Status::InvalidArgument(name + " is a device, not a file");
  }
  return Status::InvalidArgument(name + " is not a file");
}

Result<size_t> ReadSome(const InputFile& input, char* data, size_t size,
                        const std::atomic<bool>* stop) {
  for (;;) {
    if (stop != nullptr && stop->load()) return Status::Io("reading " + input.name() + " was interrupted");
    if (stop != nullptr) {
      // A silent pipe is waited on in short steps, so that a stop is seen.
      pollfd p{input.fd(), POLLIN, 0};
      // Waits up to 250 ms; a timeout goes back to the stop check. Readiness, or an error other
      // than EINTR, goes on to read.
      const int ready = ::poll(&p, 1, 250);
      if (ready == 0) continue;
      if (ready < 0 && errno == EINTR) continue;
    }
    const ssize_t n = ::read(input.fd(), data, size);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno == EINTR || errno == EAGAIN) continue;
    return Status::Io("cannot read " + input.name() + ": " + std::strerror(errno));
  }
}

Result<std::string> ReadWholeInput(const std::string& path, size_t max_bytes,
                                   const std::string& cap_option, const std::atomic<bool>* stop) {
  Result<InputFile> input = OpenInputFile(path);
  if (!input.ok()) return input.status();
  std::string out;
  struct stat st {};
  // A regular file's size is known beforehand, so one over the cap is refused before a byte is
  // read. Pipes, and files that grow meanwhile, are caught by the check inside the loop.
  if (::fstat(input->fd(), &st) == 0 && S_ISREG(st.st_mode)) {
    if (static_cast<uint64_t>(st.st_size) > max_bytes) {
      return Status::ResourceExhausted(input->name() + " is larger than the cap of " +
                                       BytesText(max_bytes) + " a file may have" +
                                       (cap_option.empty() ? "" : " (" + cap_option + ")"));
    }
    out.reserve(static_cast<size_t>(st.st_size));
  }
  constexpr size_t kChunk = size_t{1} << 16;
  for (;;) {
    const size_t old = out.size();
    out.resize(old + kChunk);
    Result<size_t> got = ReadSome(*input, out.data() + old, kChunk, stop);
    if (!got.ok()) return got.status();
    // Drops the unfilled rest of the chunk: 100 bytes read into an empty string take its size from
    // 65536 back to 100.
    out.resize(old + *got);
    if (*got == 0) break;
    // Checked after each read, so an input of exactly max_bytes passes.
    if (out.size() > max_bytes) {
      return Status::ResourceExhausted(input->name() + " holds more than the cap of " +
                                       BytesText(max_bytes) + " a file may have" +
                                       (cap_option.empty() ? "" : " (" + cap_option + ")"));
    }
  }
  return out;
}

// Picks the largest unit that divides evenly: 1048576 gives "1 MiB", 1572864 gives "1536 KiB", and
// 1500 stays "1500 bytes".
std::string BytesText(size_t bytes) {
  if (bytes >= (size_t{1} << 20) && bytes % (size_t{1} << 20) == 0) {
    return std::to_string(bytes >> 20) + " MiB";
  }
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace tervolin::app
