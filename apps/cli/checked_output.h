// The command's standard output as a stream that remembers why a write
// failed (a full disk, /dev/full, a closed stdout), so that the command
// exits 1 saying so instead of 0 with its output cut.
#ifndef TERVOLIN_APPS_CLI_CHECKED_OUTPUT_H_
#define TERVOLIN_APPS_CLI_CHECKED_OUTPUT_H_

#include <streambuf>
#include <string>
#include <vector>

namespace tervolin::app {

// Keeps descriptors 0, 1 and 2 taken: one the command was started without
// gets /dev/null opened for reading, so no file the command opens later
// (a database, a capture) becomes its stdout, and writes to it fail.
void HoldStandardDescriptors();

// A buffered stream buffer over a file descriptor; line by line when it
// is a terminal.
class CheckedOutput : public std::streambuf {
 public:
  explicit CheckedOutput(int fd);
  ~CheckedOutput() override;

  // Flushes; "" when every byte was written, else the first failure's
  // reason (strerror).
  std::string Finish();

 protected:
  int_type overflow(int_type ch) override;
  int sync() override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;

 private:
  bool Drain();
  int fd_;
  bool line_buffered_;
  int error_ = 0;  // errno of the first failed write
  std::vector<char> buffer_;
};

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_CLI_CHECKED_OUTPUT_H_
