// The fixture of the Database read suite (database_read_suite.cc): the
// storage suite's database with a few awkwardly named cards in Figure and
// a Database of the test's own on it. Instantiated once per backend.
#ifndef TERVOLIN_TESTS_STORAGE_DATABASE_READ_SUITE_H_
#define TERVOLIN_TESTS_STORAGE_DATABASE_READ_SUITE_H_

#include <memory>
#include <string>
#include <vector>

#include "storage/storage_suite.h"
#include "tervolin/database.h"

namespace tervolin::testing {

class DatabaseReads : public StorageSuite {
 protected:
  void SetUp() override;
  // "well time" of each card the filter reads; a failed read fails the test.
  std::vector<std::string> Keys(const CardFilter& filter);

  std::unique_ptr<Database> read_;
};

}  // namespace tervolin::testing

#endif  // TERVOLIN_TESTS_STORAGE_DATABASE_READ_SUITE_H_
