// The storage suite's fixture, shared by the SQLite and PostgreSQL runs.
#ifndef TERVOLIN_TESTS_STORAGE_STORAGE_SUITE_H_
#define TERVOLIN_TESTS_STORAGE_STORAGE_SUITE_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "interface/library.h"
#include "storage/storage.h"
#include "storage/storage_env.h"
#include "testing/test_support.h"

namespace tervolin::testing {

class StorageSuite : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Forgets settings and connections, the log and the boxes, and writes
  // Setting.ini afresh (both texts naming the test database by default).
  void Restart(const std::string& pDb, const std::string& pDba);
  void Restart() { Restart(db_->ConnectionText(), db_->ConnectionText()); }

  ScopedTempCwd cwd_;
  MessageCapture boxes_;
  std::unique_ptr<TestDb> db_;
  Storage& table_ = Lib().storage;
};

// A packet of ("w", 2006-3-5 8:7:9) and its card of one point.
struct OnePointCard {
  GTDATA packet{};
  Figure card;
};
OnePointCard MakeOnePointCard();

}  // namespace tervolin::testing

#endif  // TERVOLIN_TESTS_STORAGE_STORAGE_SUITE_H_
