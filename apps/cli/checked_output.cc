// CheckedOutput: write(2) with the first error kept.
#include "cli/checked_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tervolin::app {

// Buffers output for a descriptor and keeps the errno of the first write that fails. overflow,
// sync, xsputn, Finish and the destructor all empty the buffer through Drain, which writes nothing
// more once error_ is set. HoldStandardDescriptors uses no stream; it has to run before the
// command opens files of its own.
void HoldStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    // Only EBADF means the descriptor is free. Going upwards matters: once 0 is filled, 1 is the
    // lowest free one when its turn comes.
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open gives the lowest free descriptor: this one.
    const int held = ::open("/dev/null", O_RDONLY);
    if (held >= 0 && held != fd) ::close(held);
  }
}

CheckedOutput::CheckedOutput(int fd)
    : fd_(fd), line_buffered_(::isatty(fd) == 1), buffer_(1 << 16) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

CheckedOutput::~CheckedOutput() { Drain(); }

bool CheckedOutput::Drain() {
  const char* at = pbase();
  while (at < pptr() && error_ == 0) {
    const ssize_t n = ::write(fd_, at, static_cast<size_t>(pptr() - at));
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes sets no errno, so EIO stands for it and error_ does not stay 0.
    if (n <= 0) {
      error_ = n < 0 ? errno : EIO;
      break;
    }
    at += n;
  }
  // What could not be written is dropped: the failure is reported instead.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return error_ == 0;
}

CheckedOutput::int_type CheckedOutput::overflow(int_type ch) {
  if (!Drain()) return traits_type::eof();
  // Drain has just emptied the buffer, so ch has room; eof asks for the flush alone.
  if (!traits_type::eq_int_type(ch, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(ch);
    pbump(1);
    if (line_buffered_ && ch == '\n' && !Drain()) return traits_type::eof();
  }
  return traits_type::not_eof(ch);
}

int CheckedOutput::sync() { return Drain() ? 0 : -1; }

std::streamsize CheckedOutput::xsputn(const char* s, std::streamsize n) {
  std::streamsize done = 0;
  while (done < n) {
    if (pptr() == epptr() && !Drain()) return done;
    const std::streamsize room = epptr() - pptr();
    // 70000 bytes into an empty buffer go as 65536, a Drain, then 4464. take is at most the
    // buffer's size, so it fits pbump's int.
    const std::streamsize take = n - done < room ? n - done : room;
    std::memcpy(pptr(), s + done, static_cast<size_t>(take));
    pbump(static_cast<int>(take));
    done += take;
  }
  // On a terminal each line shows when it is complete.
  if (line_buffered_ && std::memchr(s, '\n', static_cast<size_t>(n)) != nullptr) Drain();
  return done;
}

std::string CheckedOutput::Finish() {
  Drain();
  return error_ == 0 ? std::string() : std::strerror(error_);
}

}  // namespace tervolin::app
