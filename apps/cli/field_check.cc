// CheckFieldFolder.
#include "cli/field_check.h"

#include <filesystem>

namespace tervolin::app {

// Stops a command early when it needs a field folder and the current directory has no Setting.ini.
// The path is relative, so any change to the -C folder must already have happened.
Status CheckFieldFolder(CLI::App& app, const std::string& folder, bool uses_well) {
  const std::vector<CLI::App*> parsed = app.get_subcommands();
  if (parsed.empty()) return Status::Ok();
  std::string command = parsed.front()->get_name();
  const std::vector<CLI::App*> inner = parsed.front()->get_subcommands();
  // Nested commands are compared by both names, so "wells template" is exempt but other "wells"
  // commands are not.
  if (!inner.empty()) command += " " + inner.front()->get_name();
  if (command == "init" || command == "decode" || command == "wells template" ||
      (command == "pump-card" && !uses_well)) {
    return Status::Ok();
  }
  std::error_code ec;
  // With ec a filesystem error yields false instead of throwing, and so ends as NotFound.
  if (std::filesystem::is_regular_file("Setting.ini", ec)) return Status::Ok();
  const std::string where =
      folder.empty() ? "the current folder (" + std::filesystem::current_path(ec).string() + ")"
                     : folder;
  return Status::NotFound(where +
                          " is not a field folder: it has no Setting.ini (tervolin init "
                          "makes one; -C DIR works in another folder)");
}

}  // namespace tervolin::app
