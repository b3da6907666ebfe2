// Where the field cards are.
#include "testing/realcards.h"

namespace tervolin::testing {

// A non-empty TERVOLIN_REALCARDS replaces the built-in path outright; if it names no folder, the
// built-in one is not tried.
std::optional<std::filesystem::path> RealCardsDir() {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path dir = TERVOLIN_REALCARDS_DIR;
  if (const char* env = std::getenv("TERVOLIN_REALCARDS"); env != nullptr && *env != '\0') {
    dir = env;
  }
  // With ec, a failed lookup gives false instead of throwing.
  if (!fs::is_directory(dir, ec)) return std::nullopt;
  return fs::weakly_canonical(dir, ec);
}

}  // namespace tervolin::testing
