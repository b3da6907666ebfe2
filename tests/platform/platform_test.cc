/*
 * Pins the exact results of integer parsing, GBK and UTF-8 conversion, printf-style formatting,
 * module state and message boxes. Message texts go in as GBK and are compared as UTF-8, both in
 * the capture and on stderr, so those checks rest on the conversions too. The current module state
 * and the message handler outlive a single call: the tests that change them end with a null state
 * and a null handler, and the module state test requires a null state at its start.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/gbk.h"
#include "platform/leading_int.h"
#include "platform/message_box.h"
#include "platform/module_state.h"
#include "tervolin/message_box.h"
#include "testing/test_support.h"

namespace tervolin {
namespace {

// Values beyond int stop at its limits, and text with no digits after the blanks and sign gives 0.
// The smallest int is written as a subtraction because 2147483648 does not fit an int literal.
TEST(LeadingInt, FollowsTheLeadingDecimalRule) {
  const struct {
    const char* text;
    int value;
  } cases[] = {
      {"2", 2},
      {"3a", 3},
      {"a3", 0},
      {"", 0},
      {"  17", 17},
      {"\t-4x", -4},
      {"+8", 8},
      {"-", 0},
      {"502abc", 502},
      {" 1 2", 1},
      {"0012", 12},
      {"99999999999", 2147483647},
      {"-99999999999", -2147483647 - 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LeadingInt(c.text), c.value) << "text: '" << c.text << "'";
  }
}

TEST(Gbk, RoundTripsChineseText) {
  const std::string utf8 = "使能";
  const std::string gbk = Utf8ToGbk(utf8);
  // Each character is two bytes in GBK: CA B9, then C4 DC.
  EXPECT_EQ(gbk, std::string("\xCA\xB9\xC4\xDC"));
  EXPECT_EQ(GbkToUtf8(gbk), utf8);
}

TEST(Gbk, MarksBytesThatDoNotConvert) {
  // The literal is split because a hex escape takes every hex digit after it, so B would join
  // \xFF.
  EXPECT_EQ(GbkToUtf8(std::string("A\xFF"
                                  "B")),
            "A?B");
  EXPECT_EQ(Utf8ToGbk("x\xC3"), "x?");
}

// Exactly or not at all: what may select a well by name.
// Texts of ASCII alone are taken as they are, eight bytes at a time: a
// byte beyond ASCII anywhere, in a whole word or in the tail, is still
// converted (here, marked).
TEST(Gbk, AByteBeyondAsciiAnywhereIsConverted) {
  // Lengths 1 to 20 cover a tail alone, whole words alone and both together, such as 20 = 8 + 8 +
  // 4.
  for (size_t n = 1; n <= 20; ++n) {
    const std::string ascii(n, 'A');
    EXPECT_EQ(GbkToUtf8(ascii), ascii);
    for (size_t at = 0; at < n; ++at) {
      std::string text = ascii;
      text[at] = '\xFF';
      std::string marked = ascii;
      marked[at] = '?';
      EXPECT_EQ(GbkToUtf8(text), marked) << n << " bytes, at " << at;
    }
  }
}

TEST(Gbk, ExactConversionRefusesWhatCannotComeBack) {
  const struct {
    std::string utf8;
    bool converts;
  } cases[] = {
      {"W1", true},
      {"井一", true},
      {"O'Brien", true},
      {"", true},
      {"W\xF0\x9F\x98\x80", false},     // an emoji: no GBK form
      {"\xFF\xFE", false},              // not UTF-8
      {std::string("a\0b", 3), false},  // a NUL would end the text early
  };
  for (const auto& c : cases) {
    const std::optional<std::string> gbk = Utf8ToGbkExactly(c.utf8);
    EXPECT_EQ(gbk.has_value(), c.converts) << c.utf8;
    if (gbk) {
      EXPECT_EQ(*gbk, Utf8ToGbk(c.utf8)) << c.utf8;
    }
  }
}

TEST(CStringFormat, FormatsLikePrintf) {
  CString s;
  s.Format("20%02d-%d-%d %d:%d:%d", 6, 3, 5, 8, 7, 9);
  EXPECT_EQ(s, "2006-3-5 8:7:9");
  EXPECT_EQ(s.GetLength(), 14);
  CString long_text;
  long_text.Format("%0500d", 1);
  EXPECT_EQ(long_text.GetLength(), 500);
  EXPECT_EQ(CString("a") + "b" + CString("c"), "abc");
}

TEST(ModuleStateGuard, RestoresThePreviousStateOnEveryWayOut) {
  ASSERT_EQ(CurrentModuleState(), nullptr);
  {
    ModuleStateGuard outer;
    EXPECT_EQ(CurrentModuleState(), LibraryModuleState());
    {
      ModuleStateGuard inner;
      EXPECT_EQ(CurrentModuleState(), LibraryModuleState());
    }
    // Leaving the inner guard must bring back the outer guard's state, not null.
    EXPECT_EQ(CurrentModuleState(), LibraryModuleState());
  }
  EXPECT_EQ(CurrentModuleState(), nullptr);

  EXPECT_THROW(
      {
        ModuleStateGuard guard;
        throw std::runtime_error("inside an export");
      },
      std::runtime_error);
  EXPECT_EQ(CurrentModuleState(), nullptr);
}

TEST(MessageBox, GoesToTheInstalledHandlerAndSurvivesItsException) {
  {
    testing::MessageCapture capture;
    ShowMessageBox(Gbk("数据库中没有数据"));
    ASSERT_EQ(capture.texts().size(), 1u);
    EXPECT_EQ(capture.texts()[0], "数据库中没有数据");
  }
  SetMessageBoxHandler([](const CString&) { throw std::runtime_error("handler failed"); });
  EXPECT_NO_THROW(ShowMessageBox("x"));
  // Without this the throwing handler would still take the next message, and nothing would reach
  // stderr.
  SetMessageBoxHandler(nullptr);
  ::testing::internal::CaptureStderr();
  ShowMessageBox(Gbk("使能"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "使能\n");
}

}  // namespace
}  // namespace tervolin
