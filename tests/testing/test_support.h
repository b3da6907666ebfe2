// Helpers shared by the test suites, the benchmarks and the tools: the
// current-folder fixture, message capture, files and GBK texts.
#ifndef TERVOLIN_TESTS_TESTING_TEST_SUPPORT_H_
#define TERVOLIN_TESTS_TESTING_TEST_SUPPORT_H_

#include <filesystem>
#include <string>
#include <vector>

namespace tervolin::testing {

// Makes a fresh temporary folder the current directory for the lifetime of
// the object (GT.cfg, log.txt and Setting.ini are taken from there), then
// goes back and removes it.
class ScopedTempCwd {
 public:
  ScopedTempCwd();
  ~ScopedTempCwd();
  ScopedTempCwd(const ScopedTempCwd&) = delete;
  ScopedTempCwd& operator=(const ScopedTempCwd&) = delete;
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path dir_;
};

// Installs a message-box handler that records every box (as UTF-8) and
// restores the default handler when destroyed.
class MessageCapture {
 public:
  MessageCapture();
  ~MessageCapture();
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;
  const std::vector<std::string>& texts() const { return texts_; }
  void clear() { texts_.clear(); }

 private:
  std::vector<std::string> texts_;
};

// Whole-file helpers (bytes unchanged). A file that cannot be read reads
// as empty.
std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

// The shipped schema of a backend ("sqlite.sql", "postgresql.sql"); empty
// when it cannot be read.
std::string SchemaText(const std::string& file);

// UTF-8 text of a GBK byte string and back, for readable expectations.
std::string ToUtf8(const std::string& gbk);
std::string ToGbk(const std::string& utf8);

}  // namespace tervolin::testing

#endif  // TERVOLIN_TESTS_TESTING_TEST_SUPPORT_H_
