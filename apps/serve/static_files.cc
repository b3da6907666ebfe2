// StaticFiles.
#include "serve/static_files.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "serve/compression.h"

namespace tervolin::serve {
namespace {

// Loads one folder's files into memory as ready replies and finds them again by exact name. Load
// filters the names, builds each reply once and stores it under its plain and its hashed name;
// Find and Url then only look into those two maps. A file changed on disk is therefore not seen
// until Load runs again.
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

// The hash goes before the first dot, as 16 hex digits: "a.min.js" becomes "a.<hash>.min.js", and
// "LICENSE", having no dot, becomes "LICENSE.<hash>".
std::string HashedName(const std::string& name, const std::string& content) {
  // FNV-1a, 64 bits: a change of content is a change of name.
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : content) h = (h ^ c) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  const size_t dot = name.find('.');
  if (dot == std::string::npos) return name + "." + hex;
  return name.substr(0, dot) + "." + hex + name.substr(dot);
}

Result<StaticFiles> StaticFiles::Load(const std::filesystem::path& folder) {
  StaticFiles files;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return Status::Io("cannot read the web folder " + folder.string() + ": " + ec.message());
  for (const auto& entry : it) {
    const std::string name = entry.path().filename().string();
    // Subfolders, and entries whose type cannot be read, are skipped without failing the load.
    if (!PlainName(name) || !entry.is_regular_file(ec)) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in) return Status::Io("cannot read " + entry.path().string());
    Reply reply;
    reply.content_type = TypeOf(entry.path());
    reply.body = bytes.str();
    reply.cache = true;
    const std::string hashed = HashedName(name, reply.body);
    reply.etag = "\"" + hashed + "\"";
    if (Compressible(reply.content_type)) {
      // The compressed form is kept only when it is smaller. It sits behind a shared_ptr, so the
      // copies made below and in Find share it.
      if (std::optional<std::string> z = Gzip(reply.body, kStaticGzipLevel);
          z && z->size() < reply.body.size()) {
        reply.gzipped = std::make_shared<const std::string>(std::move(*z));
      }
    }
    Reply forever = reply;
    forever.immutable = true;
    // Both entries carry the same ETag, but only the hashed one is immutable: its content cannot
    // change under that name, while a plain name must be checked again with the server.
    files.files_.emplace(hashed, std::move(forever));
    files.files_.emplace(name, std::move(reply));
    files.hashed_.emplace(name, hashed);
  }
  return files;
}

std::optional<Reply> StaticFiles::Find(const std::string& name) const {
  const auto it = files_.find(name);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

std::string StaticFiles::Url(const std::string& name) const {
  const auto it = hashed_.find(name);
  return "/static/" + (it == hashed_.end() ? name : it->second);
}

std::filesystem::path DefaultWebFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // A program at /opt/x/bin/prog looks in /opt/x/share/tervolin/web. The folder counts as
    // installed only if viewer.css is in it.
    const auto installed = exe.parent_path().parent_path() / "share" / "tervolin" / "web";
    if (std::filesystem::is_regular_file(installed / "viewer.css", ec)) return installed;
  }
  return TERVOLIN_WEB_BUILD_DIR;
}

}  // namespace tervolin::serve
