// Opening what a user names as input: a file, a pipe, a FIFO, or standard
// input as "-", each read once from its start to its end.
#ifndef TERVOLIN_APPS_FIELD_INPUT_FILE_H_
#define TERVOLIN_APPS_FIELD_INPUT_FILE_H_

#include <atomic>
#include <cstddef>
#include <string>

#include "tervolin/status.h"

namespace tervolin::app {

// An open input, closed when its owner goes.
class InputFile {
 public:
  InputFile() = default;
  InputFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~InputFile();
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  int fd() const { return fd_; }
  // What messages call it: the path as given, "standard input" for "-".
  const std::string& name() const { return name_; }
  // Takes the descriptor over; the caller closes it.
  int Release();

 private:
  int fd_ = -1;
  std::string name_;
};

// Opens path for reading ("-": standard input). A regular file, a pipe, a
// FIFO or a socket is taken; a folder, a device (/dev/zero, a terminal)
// or anything else is refused with kInvalidArgument saying what it is.
// kNotFound / kIo when it cannot be opened. Opening a FIFO waits for its
// writer (a signal ends the wait with kIo).
Result<InputFile> OpenInputFile(const std::string& path);

// Reads an input whole, once (it may be a pipe). More than max_bytes:
// kResourceExhausted naming the cap and the option that sets it. A read
// error is kIo, never a shorter text. stop (may be null) ends a wait on a
// silent pipe with kCancelled.
Result<std::string> ReadWholeInput(const std::string& path, size_t max_bytes,
                                   const std::string& cap_option,
                                   const std::atomic<bool>* stop = nullptr);

// Reads up to size bytes into data, waiting at most until stop is set
// (checked every quarter second): the number read, 0 at the end, or a
// status (kIo on a read error, kCancelled when stopped).
Result<size_t> ReadSome(const InputFile& input, char* data, size_t size,
                        const std::atomic<bool>* stop);

// The default caps, and the text a message gives for a number of bytes
// ("1 MiB", "64 KiB", "300 bytes").
inline constexpr size_t kDefaultMaxFileBytes = size_t{256} << 20;
inline constexpr size_t kDefaultMaxLineBytes = size_t{1} << 20;
inline constexpr size_t kDefaultMaxFieldBytes = size_t{64} << 10;
std::string BytesText(size_t bytes);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_FIELD_INPUT_FILE_H_
