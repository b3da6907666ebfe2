// Whole files read and written.
#include "field/whole_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tervolin/whole_file.h"

namespace tervolin::app {

// Reads a file whole, in binary mode so that its bytes stay as they are, and hands writing to the
// library's WriteWholeFile.
Result<std::string> ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Status::NotFound("cannot read " + path.string() + ": " + std::strerror(errno));
  std::ostringstream out;
  // An empty file sets failbit on out, not badbit on in, so it gives an empty string and no error.
  out << in.rdbuf();
  if (in.bad()) return Status::Io("cannot read " + path.string());
  return out.str();
}

Status WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes) {
  return WriteWholeFile(path.string(), bytes);
}

}  // namespace tervolin::app
