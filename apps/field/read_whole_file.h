// Files read whole (tervolin::WriteWholeFile writes them whole).
#ifndef TERVOLIN_APPS_FIELD_READ_WHOLE_FILE_H_
#define TERVOLIN_APPS_FIELD_READ_WHOLE_FILE_H_

#include <filesystem>
#include <string>

#include "tervolin/status.h"

namespace tervolin::app {

// Reads a settings file whole: a regular file only (kInvalidArgument
// otherwise, never a wait on a FIFO), of at most kDefaultMaxFileBytes.
// Inputs a user names are read with ReadWholeInput (field/input_file.h).
Result<std::string> ReadWholeFile(const std::filesystem::path& path);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_FIELD_READ_WHOLE_FILE_H_
