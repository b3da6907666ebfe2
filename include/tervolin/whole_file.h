// Writing a file whole, so that a reader never sees half of it and the
// write goes only where it was meant to: a regular file (or a new one) is
// written to a temporary created beside it with O_EXCL|O_NOFOLLOW, synced
// and renamed over it; a device or FIFO (/dev/null, /dev/stdout, a pipe)
// is written straight through and never replaced by a regular file; a
// directory is refused. Reentrant; no state.
#ifndef TERVOLIN_WHOLE_FILE_H_
#define TERVOLIN_WHOLE_FILE_H_

#include <string>
#include <string_view>

#include "tervolin/status.h"
#include "tervolin/visibility.h"

namespace tervolin {

// kIo naming the path and the system's reason ("No space left on device")
// when the file cannot be written; what was there before is then unchanged
// (a device may have taken part of the bytes).
TERVOLIN_EXPORT Status WriteWholeFile(const std::string& path, std::string_view bytes);

}  // namespace tervolin

#endif  // TERVOLIN_WHOLE_FILE_H_
