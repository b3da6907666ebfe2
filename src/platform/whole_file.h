// WholeFile: a file written whole or not at all, and WriteWholeFile
// (tervolin/whole_file.h), the same in one call. A regular file (or a new
// one) is written to a temporary created beside it with O_EXCL|O_NOFOLLOW
// (no planted link is followed, no other file is touched), synced and
// renamed over it only when complete; a device or FIFO the path names
// (/dev/null, /dev/stdout, a pipe) is written straight through and never
// replaced; a directory is refused.
#ifndef TERVOLIN_PLATFORM_WHOLE_FILE_H_
#define TERVOLIN_PLATFORM_WHOLE_FILE_H_

#include <memory>
#include <string>
#include <string_view>

#include "tervolin/status.h"

namespace tervolin {

class WholeFile {
 public:
  // Creates the temporary (or opens the special file) now, so that a
  // destination that cannot be written fails before any work is done.
  static Result<std::unique_ptr<WholeFile>> Open(const std::string& path);
  ~WholeFile();  // without Commit: the temporary is removed
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  Status Write(std::string_view bytes);
  // Syncs, closes and renames into place; a special file is only closed.
  // Call once; on failure nothing is left but what was there before.
  Status Commit();

  bool special() const { return special_; }

 private:
  WholeFile() = default;
  void Discard();

  std::string path_, temp_;  // temp_ empty for a special file, or once renamed
  int fd_ = -1;
  bool special_ = false;
};

}  // namespace tervolin

#endif  // TERVOLIN_PLATFORM_WHOLE_FILE_H_
