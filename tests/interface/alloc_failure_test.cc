// Exports when memory runs out: the allocation failure ends in the
// export's failure result, never in an exception crossing into the host,
// and nothing is leaked (the sanitizer build checks for leaks at exit).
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

TEST(AllocationFailure, AddDataGivesNoListAtEveryFailingNode) {
  std::vector<GTDATA> items(3);
  for (long allowed = 0; allowed <= 3; ++allowed) {
    SCOPED_TRACE("allocations allowed: " + std::to_string(allowed));
    GTDLY* old = AddData(2, nullptr, items.data());
    ASSERT_EQ(Length(old), 2);
    GTDLY* list = nullptr;
    {
      FailAfter fail(allowed);
      EXPECT_NO_THROW(list = AddData(3, old, items.data()));
    }
    const OwnedPacketList owned(list);
    EXPECT_EQ(Length(list), allowed < 3 ? 0 : 3);
  }
}

TEST(AllocationFailure, ZipdataCodeGivesNoCard) {
  unsigned short words[] = {0x4ABC, 0x1234, 0x2100};
  Figure* card = nullptr;
  {
    FailAfter fail(0);
    EXPECT_NO_THROW(card = ZipdataCode(words, 3));
  }
  const OwnedFigure owned(card);
  EXPECT_EQ(card, nullptr);
}

TEST(AllocationFailure, GtclDllGivesNoResult) {
  const tervolin::testing::ScopedTempCwd cwd;  // no GT.cfg, no Setting.ini
  const tervolin::testing::MessageCapture boxes;
  tervolin::ResetLibraryForTesting();
  GTDLY packet{};
  Figure card{};
  GTResult result;
  {
    FailAfter fail(0);
    EXPECT_NO_THROW(result = GTCL_DLL(&packet, &card));
  }
  const OwnedFigureList owned(result.Card);
  EXPECT_EQ(result.Card, nullptr);
  tervolin::ResetLibraryForTesting();
}

}  // namespace
