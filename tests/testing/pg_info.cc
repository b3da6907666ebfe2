// ReadPgInfo: the server details file of the throwaway cluster.
#include "testing/pg_info.h"

#include <cstdlib>
#include <sstream>

#include "testing/test_support.h"

namespace tervolin::testing {

// Reads key=value lines into a PgInfo, the last of a repeated key winning. An empty variable
// counts as unset, and an unreadable file reads as empty text, so it ends in the same error as one
// without details.
std::optional<PgInfo> ReadPgInfo(std::string* error) {
  error->clear();
  const char* path = std::getenv("TERVOLIN_PG_INFO");
  if (path == nullptr || *path == '\0') return std::nullopt;
  PgInfo info;
  std::istringstream in(ReadFileBytes(path));
  std::string line;
  while (std::getline(in, line)) {
    // Splits at the first '=' only, so host=a=b gives the value a=b.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "host") info.host = value;
    if (key == "port") info.port = value;
    if (key == "user") info.user = value;
  }
  if (info.host.empty() || info.port.empty() || info.user.empty()) {
    *error = std::string("TERVOLIN_PG_INFO is set to ") + path +
             " but it holds no server details: the PostgreSQL fixture did not start";
    return std::nullopt;
  }
  return info;
}

}  // namespace tervolin::testing
