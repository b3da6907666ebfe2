// The viewer's static files (stylesheet, scripts, uPlot and its licence):
// the regular files directly inside one folder, read once at start. A
// request names a file of that list or gets a 404; no path is ever built
// from a request.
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

  // The file of that name, or nullopt.
  std::optional<Reply> Find(const std::string& name) const;

 private:
  std::map<std::string, Reply> files_;
};

// The folder the viewer's files are in: ../share/tervolin/web beside the
// running program when installed, else the build tree's copy.
std::filesystem::path DefaultWebFolder();

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_STATIC_FILES_H_
