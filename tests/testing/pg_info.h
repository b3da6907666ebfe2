// The throwaway PostgreSQL server the CTest fixture (or scripts/
// bench-storage) started: its details from the file TERVOLIN_PG_INFO names.
#ifndef TERVOLIN_TESTS_TESTING_PG_INFO_H_
#define TERVOLIN_TESTS_TESTING_PG_INFO_H_

#include <optional>
#include <string>

namespace tervolin::testing {

struct PgInfo {
  std::string host, port, user;
};

// Null when TERVOLIN_PG_INFO is not set. Null with *error set when it is
// set but the file holds no host=, port= and user= lines.
std::optional<PgInfo> ReadPgInfo(std::string* error);

}  // namespace tervolin::testing

#endif  // TERVOLIN_TESTS_TESTING_PG_INFO_H_
