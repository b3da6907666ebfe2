// The exports run their message boxes inside the library's module state;
// the two host-statement reads run in the caller's.
#include "platform/module_state.h"

#include <gtest/gtest.h>

#include "config/well_addr.h"
#include "interface/library.h"
#include "storage/storage.h"
#include "support/test_support.h"
#include "tervolin/tervolin.h"

namespace tervolin {
namespace {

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
  ASSERT_EQ(states_.size(), 1u);
  EXPECT_EQ(states_[0], LibraryModuleState());
  EXPECT_EQ(CurrentModuleState(), nullptr);
  FreeFigureList(result.Card);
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
