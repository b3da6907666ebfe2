// The C++ API's one exception boundary: whatever is thrown below a
// function that returns a Status or Result comes back as that value.
#include "platform/guarded.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

namespace tervolin {
namespace {

Result<int> Throwing(int kind) {
  switch (kind) {
    case 0:
      throw std::bad_alloc();
    case 1:
      throw std::runtime_error("a fault below");
    default:
      throw 42;  // not even an exception class
  }
}

// As the public functions are written: a function-try-block.
Result<int> Bounded(int kind) try {
  if (kind < 0) return Status::InvalidArgument("refused");
  if (kind == 3) return 7;
  return Throwing(kind);
} catch (...) {
  return CaughtStatus("pump card");
}

TEST(GuardedTest, EveryFailureBelowIsAValueAndValuesPassThrough) {
  const struct {
    int kind;
    ErrorCode code;
    std::string message;
  } cases[] = {
      {0, ErrorCode::kInternal, "out of memory"},
      {1, ErrorCode::kInternal, "the pump card failed unexpectedly"},
      {2, ErrorCode::kInternal, "the pump card failed unexpectedly"},
      {-1, ErrorCode::kInvalidArgument, "refused"},
  };
  for (const auto& c : cases) {
    Result<int> bounded = Bounded(c.kind);
    Result<int> guarded =
        Guarded("pump card", [&] { return c.kind < 0 ? Bounded(c.kind) : Throwing(c.kind); });
    for (const Result<int>* r : {&bounded, &guarded}) {
      ASSERT_FALSE(r->ok()) << "kind " << c.kind;
      EXPECT_EQ(r->status().code(), c.code) << "kind " << c.kind;
      EXPECT_EQ(r->status().message(), c.message) << "kind " << c.kind;
    }
  }
  Result<int> value = Bounded(3);
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(*value, 7);
}

}  // namespace
}  // namespace tervolin
