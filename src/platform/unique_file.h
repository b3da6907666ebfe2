// UniqueFile: a C stream closed when its owner goes, on every path.
#ifndef TERVOLIN_PLATFORM_UNIQUE_FILE_H_
#define TERVOLIN_PLATFORM_UNIQUE_FILE_H_

#include <cstdio>
#include <memory>

namespace tervolin {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// std::fopen; null when the file cannot be opened.
inline UniqueFile OpenFile(const char* name, const char* mode) {
  return UniqueFile(std::fopen(name, mode));
}

}  // namespace tervolin

#endif  // TERVOLIN_PLATFORM_UNIQUE_FILE_H_
