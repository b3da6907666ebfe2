// The exports run their message boxes inside the library's module state;
// the two host-statement reads run in the caller's.
#include "platform/module_state.h"

#include <gtest/gtest.h>

#include "config/well_addr.h"
#include "interface/library.h"
#include "storage/storage.h"
#include "tervolin/tervolin.h"
#include "testing/owned.h"
#include "testing/test_support.h"

namespace tervolin {
namespace {

using testing::OwnedFigureList;

class ModuleStateAtBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLibraryForTesting();
    SetMessageBoxHandler([this](const CString&) { states_.push_back(CurrentModuleState()); });
  }
  void TearDown() override {
    SetMessageBoxHandler(nullptr);
    Lib().storage.Reset();
  }

  testing::ScopedTempCwd cwd_;
  std::vector<ModuleState*> states_;
};

TEST_F(ModuleStateAtBoxes, AnalysisBoxIsTheLibrarys) {
  GTDLY packet{};
  Figure card;
  card.PointCount = 3;  // too few points: the analysis refuses it with a box
  GTResult result = GTCL_DLL(&packet, &card);
  const OwnedFigureList owned_result(result.Card);
  ASSERT_EQ(states_.size(), 1u);
  EXPECT_EQ(states_[0], LibraryModuleState());
  EXPECT_EQ(CurrentModuleState(), nullptr);
}

TEST_F(ModuleStateAtBoxes, HostStatementReadsKeepTheCallersState) {
  EXPECT_EQ(ReadDataBase("SELECT * FROM dly"), nullptr);
  EXPECT_EQ(ReadDataBaseF("SELECT * FROM Figure"), nullptr);
  ASSERT_EQ(states_.size(), 2u);
  EXPECT_EQ(states_[0], nullptr);
  EXPECT_EQ(states_[1], nullptr);
}

}  // namespace
}  // namespace tervolin
