// Exports when memory runs out: ZipdataCode, AddData and GTCL_DLL raise the
// allocator's exception, every other export ends in its failure result, and
// nothing is leaked (the sanitizer build checks for leaks at exit).
// This program replaces the global operator new so that the n-th
// allocation from now on fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "interface/library.h"
#include "tervolin/tervolin.h"
#include "testing/owned.h"
#include "testing/test_support.h"

namespace {

// Allocations still allowed before the next one fails; -1: no limit.
thread_local long t_allowed = -1;

}  // namespace

void* operator new(std::size_t size) {
  if (t_allowed == 0) throw std::bad_alloc();
  if (t_allowed > 0) --t_allowed;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using tervolin::testing::OwnedFigure;
using tervolin::testing::OwnedFigureList;
using tervolin::testing::OwnedPacketList;

// Lets `allowed` allocations through, then fails every one until it goes.
class FailAfter {
 public:
  explicit FailAfter(long allowed) { t_allowed = allowed; }
  ~FailAfter() { t_allowed = -1; }
  FailAfter(const FailAfter&) = delete;
  FailAfter& operator=(const FailAfter&) = delete;
};

int Length(const GTDLY* list) {
  int n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

TEST(AllocationFailure, AddDataRaisesAtEveryFailingNodeAndLeaksNothing) {
  std::vector<GTDATA> items(3);
  for (long allowed = 0; allowed <= 3; ++allowed) {
    SCOPED_TRACE("allocations allowed: " + std::to_string(allowed));
    GTDLY* old = AddData(2, nullptr, items.data());  // released by the call below
    ASSERT_EQ(Length(old), 2);
    GTDLY* list = nullptr;
    {
      FailAfter fail(allowed);
      if (allowed < 3) {
        EXPECT_THROW(list = AddData(3, old, items.data()), std::bad_alloc);
      } else {
        EXPECT_NO_THROW(list = AddData(3, old, items.data()));
      }
    }
    const OwnedPacketList owned(list);
    EXPECT_EQ(Length(list), allowed < 3 ? 0 : 3);
  }
}

TEST(AllocationFailure, ZipdataCodeRaises) {
  unsigned short words[] = {0x4ABC, 0x1234, 0x2100};
  Figure* card = nullptr;
  {
    FailAfter fail(0);
    EXPECT_THROW(card = ZipdataCode(words, 3), std::bad_alloc);
  }
  const OwnedFigure owned(card);
  EXPECT_EQ(card, nullptr);
}

class AllocationFailureInAFolder : public ::testing::Test {
 protected:
  void SetUp() override { tervolin::ResetLibraryForTesting(); }
  void TearDown() override { tervolin::ResetLibraryForTesting(); }
  const tervolin::testing::ScopedTempCwd cwd_;  // no Setting.ini
  const tervolin::testing::MessageCapture boxes_;
};

TEST_F(AllocationFailureInAFolder, GtclDllRaisesOnlyTheAllocatorsException) {
  GTDLY packet{};
  Figure card{};
  GTResult result;
  {
    FailAfter fail(0);
    EXPECT_THROW(result = GTCL_DLL(&packet, &card), std::bad_alloc);
  }
  const OwnedFigureList owned(result.Card);
  EXPECT_EQ(result.Card, nullptr);
}

TEST_F(AllocationFailureInAFolder, OtherExportsEndInTheirFailureResult) {
  tervolin::testing::WriteFileBytes("GT.cfg", "1\nW1;1;T;5;x\n");
  ReadGTP();
  ASSERT_EQ(Postion, 1);
  tervolin::testing::WriteFileBytes("GT.cfg", "2\nW1;1;T;5;x\nW2;1;T;6;x\n");
  // Short texts, so that the by-value arguments need no allocation.
  const CString statement("x");
  bool threw = false;
  GTDLY* packets = nullptr;
  FigureS* cards = nullptr;
  {
    FailAfter fail(0);
    try {
      ReadGTP();
      ReadJinghao(0x0105);
      packets = ReadDataBase(statement);
      cards = ReadDataBaseF(statement);
    } catch (...) {
      threw = true;
    }
  }
  const OwnedPacketList owned_packets(packets);
  const OwnedFigureList owned_cards(cards);
  EXPECT_FALSE(threw);
  EXPECT_EQ(Postion, 1) << "a load that ran out of memory keeps the count";
  EXPECT_EQ(packets, nullptr);
  EXPECT_EQ(cards, nullptr);
}

}  // namespace
