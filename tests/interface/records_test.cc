/*
 * Pins down how the plain records behave that pass between the library and its callers, and how
 * Result fails when misused. New records start empty, and copies take the whole point array but
 * not a node's link to the next one. That link belongs to the list, which a single release call
 * frees from its head.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "tervolin/status.h"
#include "tervolin/tervolin.h"

namespace {

TEST(Records, NewRecordsAreEmptyAndZero) {
  Figure card;
  EXPECT_TRUE(card.ID.IsEmpty());
  EXPECT_TRUE(card.RQ.IsEmpty());
  EXPECT_EQ(card.PointCount, 0);
  EXPECT_EQ(card.llcl, 0.0f);
  EXPECT_EQ(card.Points[1023].F, 0.0f);
  FigureS node;
  EXPECT_EQ(node.next, nullptr);
  Report_s report;
  EXPECT_TRUE(report.WellName.IsEmpty());
  EXPECT_EQ(report.Reserved, 0);
}

// The copy does not stop at PointCount: slot 1023 arrives although the count is 3.
TEST(Records, CopyTakesAllPointsWhateverPointCount) {
  Figure card;
  card.PointCount = 3;
  card.Points[1023] = {0.5f, 1234.0f};
  card.ID = "W1";
  card.bx = 0.25f;
  const Figure copy(card);
  EXPECT_EQ(copy.Points[1023].F, 1234.0f);
  EXPECT_EQ(copy.ID, "W1");
  EXPECT_EQ(copy.bx, 0.25f);
}

// A node's next survives assignment from a card, and neither node assignment nor node copy takes
// over the source's next. Otherwise two nodes would lead to the same tail, and freeing both lists
// would free it twice.
TEST(Records, AssigningACardIntoANodeLeavesNextAlone) {
  FigureS second;
  FigureS first;
  first.next = &second;
  Figure card;
  card.PointCount = 7;
  card.RQ = "2006-03-09 08:05:00";
  first = card;
  EXPECT_EQ(first.next, &second);
  EXPECT_EQ(first.PointCount, 7);
  EXPECT_EQ(first.RQ, "2006-03-09 08:05:00");

  FigureS other;
  other = first;
  EXPECT_EQ(other.next, nullptr);
  const FigureS copied(first);
  EXPECT_EQ(copied.next, nullptr);
  EXPECT_EQ(copied.PointCount, 7);
}

TEST(Records, ReleaseExportsAcceptNullAndWholeLists) {
  FreeFigure(nullptr);
  FreeFigureList(nullptr);
  FreePacketList(nullptr);
  FreeReport(nullptr);
  auto* a = new FigureS;
  a->next = new FigureS;
  a->next->next = new FigureS;
  FreeFigureList(a);  // the sanitizer build catches a leak or a use after free
  FreeFigure(new Figure);
  FreeReport(new Report_s);
}

}  // namespace

// Reaching into a Result that holds an error is the caller's fault: it
// ends the process with the error's message, every way of reaching in.
TEST(ResultDeathTest, TheValueOfAnErrorIsACheckedFailure) {
  // This style runs the test binary anew for each death check instead of continuing in a forked
  // copy, which matters in a process where other tests start threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const tervolin::Result<std::string> error = tervolin::Status::NotFound("no card of W1");
  EXPECT_DEATH((void)error.value(), "holds an error was used: no card of W1");
  EXPECT_DEATH((void)*error, "no card of W1");
  EXPECT_DEATH((void)error->size(), "no card of W1");
  // Not const, so that the move reaches value() on an rvalue. The statement runs in the child
  // process, and the parent's object stays as it is.
  tervolin::Result<std::string> moved = tervolin::Status::Io("disk gone");
  EXPECT_DEATH((void)std::move(moved).value(), "disk gone");
  const tervolin::Result<std::string> fine = std::string("W1");
  EXPECT_EQ(fine.value(), "W1");
}
