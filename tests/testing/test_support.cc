// The current-folder fixture, message capture, files and GBK texts.
#include "testing/test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/gbk.h"
#include "tervolin/message_box.h"

namespace tervolin::testing {

// Gives a test its own working folder and a record of message boxes, plus file and GBK helpers.
// Both classes change process-wide state and undo it in their destructors, so their scope decides
// how long the change lasts.
ScopedTempCwd::ScopedTempCwd() : previous_(std::filesystem::current_path()) {
  std::string templ = (std::filesystem::temp_directory_path() / "tervolin-test-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, so templ then holds the real path.
  if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = templ;
  std::filesystem::current_path(dir_);
}

ScopedTempCwd::~ScopedTempCwd() {
  std::error_code ec;
  // Leaves the folder before removing it; ec keeps a failure from throwing out of the destructor.
  std::filesystem::current_path(previous_, ec);
  std::filesystem::remove_all(dir_, ec);
}

MessageCapture::MessageCapture() {
  // The handler keeps this, so it must be unset before the object goes.
  SetMessageBoxHandler([this](const CString& text) { texts_.push_back(ToUtf8(text.str())); });
}

MessageCapture::~MessageCapture() { SetMessageBoxHandler(nullptr); }

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  // An empty or unopened file inserts nothing, which leaves an empty string.
  out << in.rdbuf();
  return out.str();
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string SchemaText(const std::string& file) {
  return ReadFileBytes(std::filesystem::path(TERVOLIN_SCHEMA_DIR) / file);
}

std::string ToUtf8(const std::string& gbk) { return GbkToUtf8(gbk); }
std::string ToGbk(const std::string& utf8) { return Utf8ToGbk(utf8); }

}  // namespace tervolin::testing
