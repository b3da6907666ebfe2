// Files read and written whole.
#ifndef TERVOLIN_APPS_FIELD_WHOLE_FILE_H_
#define TERVOLIN_APPS_FIELD_WHOLE_FILE_H_

#include <filesystem>
#include <string>

#include "tervolin/status.h"

namespace tervolin::app {

// Writes a file whole (tervolin::WriteWholeFile): to a temporary created
// beside it, never through a planted link, then renamed over it, so a
// reader never sees half of it; a device such as /dev/null is written
// through, never replaced.
Status WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes);

// Reads a settings file whole: a regular file only (kInvalidArgument
// otherwise, never a wait on a FIFO), of at most kDefaultMaxFileBytes.
// Inputs a user names are read with ReadWholeInput (field/input_file.h).
Result<std::string> ReadWholeFile(const std::filesystem::path& path);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_FIELD_WHOLE_FILE_H_
