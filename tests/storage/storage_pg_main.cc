// The storage suite on the PostgreSQL server the CTest fixture started.
#include "storage/database_read_suite.h"

namespace tervolin::testing {

INSTANTIATE_TEST_SUITE_P(Postgres, StorageSuite, ::testing::Values(Backend::kPostgres),
                         [](const auto&) { return std::string("server"); });

INSTANTIATE_TEST_SUITE_P(Postgres, DatabaseReads, ::testing::Values(Backend::kPostgres),
                         [](const auto&) { return std::string("server"); });

}  // namespace tervolin::testing
