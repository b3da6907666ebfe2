// WriteWholeFile: the platform's WholeFile in one call.
#include "platform/whole_file.h"
#include "tervolin/whole_file.h"

namespace tervolin {

Status WriteWholeFile(const std::string& path, std::string_view bytes) {
  Result<std::unique_ptr<WholeFile>> file = WholeFile::Open(path);
  if (!file.ok()) return file.status();
  if (Status s = (*file)->Write(bytes); !s.ok()) return s;
  return (*file)->Commit();
}

}  // namespace tervolin
