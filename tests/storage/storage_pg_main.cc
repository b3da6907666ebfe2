// The storage suite on the PostgreSQL server the CTest fixture started.
#include "storage/storage_suite.h"

namespace tervolin::testing {

INSTANTIATE_TEST_SUITE_P(Postgres, StorageSuite, ::testing::Values(Backend::kPostgres),
                         [](const auto&) { return std::string("server"); });

}  // namespace tervolin::testing
