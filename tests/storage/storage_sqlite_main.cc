// The storage suite on a SQLite file in the test's temporary folder.
#include "storage/database_read_suite.h"

namespace tervolin::testing {

INSTANTIATE_TEST_SUITE_P(Sqlite, StorageSuite, ::testing::Values(Backend::kSqlite),
                         [](const auto&) { return std::string("file"); });

INSTANTIATE_TEST_SUITE_P(Sqlite, DatabaseReads, ::testing::Values(Backend::kSqlite),
                         [](const auto&) { return std::string("file"); });

}  // namespace tervolin::testing
