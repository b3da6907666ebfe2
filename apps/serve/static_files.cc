// StaticFiles.
#include "serve/static_files.h"

#include <fstream>
#include <sstream>

namespace tervolin::serve {
namespace {

bool PlainName(const std::string& name) {
  if (name.empty() || name[0] == '.') return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string TypeOf(const std::filesystem::path& file) {
  const std::string ext = file.extension().string();
  if (ext == ".css") return "text/css; charset=utf-8";
  if (ext == ".js") return "text/javascript; charset=utf-8";
  if (ext == ".svg") return "image/svg+xml";
  if (ext == ".png") return "image/png";
  return "text/plain; charset=utf-8";
}

}  // namespace

Result<StaticFiles> StaticFiles::Load(const std::filesystem::path& folder) {
  StaticFiles files;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return Status::Io("cannot read the web folder " + folder.string() + ": " + ec.message());
  for (const auto& entry : it) {
    const std::string name = entry.path().filename().string();
    if (!PlainName(name) || !entry.is_regular_file(ec)) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in) return Status::Io("cannot read " + entry.path().string());
    Reply reply;
    reply.content_type = TypeOf(entry.path());
    reply.body = bytes.str();
    reply.cache = true;
    files.files_.emplace(name, std::move(reply));
  }
  return files;
}

std::optional<Reply> StaticFiles::Find(const std::string& name) const {
  const auto it = files_.find(name);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

std::filesystem::path DefaultWebFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const auto installed = exe.parent_path().parent_path() / "share" / "tervolin" / "web";
    if (std::filesystem::is_regular_file(installed / "viewer.css", ec)) return installed;
  }
  return TERVOLIN_WEB_BUILD_DIR;
}

}  // namespace tervolin::serve
