// CheckFieldFolder.
#include "cli/field_check.h"

#include <filesystem>

namespace tervolin::app {

// The tested path is relative, so the working folder must already be the one -C names. With the
// error_code overload a path that cannot be examined gives false, not an exception, and ends as
// NotFound.
Status CheckFieldFolder(const std::string& folder) {
  std::error_code ec;
  if (std::filesystem::is_regular_file("Setting.ini", ec)) return Status::Ok();
  const std::string where =
      folder.empty() ? "the current folder (" + std::filesystem::current_path(ec).string() + ")"
                     : folder;
  return Status::NotFound(where +
                          " is not a field folder: it has no Setting.ini (tervolin init "
                          "makes one; -C DIR works in another folder)");
}

}  // namespace tervolin::app
