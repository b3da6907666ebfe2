// The viewer's static files (stylesheet, scripts, uPlot and its licence):
// the regular files directly inside one folder, read once at start and
// compressed once. A request names a file of that list or gets a 404; no
// path is ever built from a request. Each file is also served under a
// name with a hash of its content ("viewer.1f2e3d4c5b6a7988.css"), which
// the browser may keep for a year: pages link to Url(name).
#ifndef TERVOLIN_APPS_SERVE_STATIC_FILES_H_
#define TERVOLIN_APPS_SERVE_STATIC_FILES_H_

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "serve/reply.h"

namespace tervolin::serve {

class StaticFiles {
 public:
  // Reads the folder's files whose names are letters, digits, '.', '-'
  // and '_' (not starting with '.'); fails when the folder cannot be read.
  static Result<StaticFiles> Load(const std::filesystem::path& folder);

  // The file of that name (plain or hashed), or nullopt.
  std::optional<Reply> Find(const std::string& name) const;

  // The path pages link a file by: "/static/" and its hashed name, or its
  // plain name when the folder has no such file.
  std::string Url(const std::string& name) const;

 private:
  std::map<std::string, Reply> files_;
  std::map<std::string, std::string> hashed_;  // plain name -> hashed name
};

// A file's name with a hash of its content before its extension.
std::string HashedName(const std::string& name, const std::string& content);

// The folder the viewer's files are in: ../share/tervolin/web beside the
// running program when installed, else the build tree's copy.
std::filesystem::path DefaultWebFolder();

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_STATIC_FILES_H_
