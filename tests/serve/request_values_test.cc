// The viewer's request checks as tables: percent-decoding, well names,
// card times and periods. They decide what may reach a statement.
#include "serve/request_values.h"

#include <gtest/gtest.h>

#include "field/user_time.h"
#include "tervolin/card_rules.h"

namespace tervolin::serve {
namespace {

// Percent-decoding judges only the escapes, not what they spell: "%2F..%2F" comes out as "/../". A
// bad or cut-off escape and an encoded NUL refuse the whole text instead of passing through as
// they stand. The plus flag decides only whether '+' becomes a space.
TEST(RequestValues, PercentDecoding) {
  struct Case {
    const char* in;
    bool plus;
    const char* out;  // null: refused
  } cases[] = {
      {"O%27Brien", false, "O'Brien"}, {"a+b", false, "a+b"},     {"a+b", true, "a b"},
      {"%E5%8C%9712", false, "北12"},  {"%zz", false, nullptr},   {"%4", false, nullptr},
      {"%", false, nullptr},           {"a%00b", false, nullptr}, {"%2F..%2F", false, "/../"},
  };
  for (const Case& c : cases) {
    Result<std::string> got = PercentDecode(c.in, c.plus);
    EXPECT_EQ(got.ok(), c.out != nullptr) << c.in;
    // EXPECT_EQ lets the loop go on after a mismatch, so the value is read only when there is one
    // and one was expected.
    if (got.ok() && c.out) {
      EXPECT_EQ(*got, c.out) << c.in;
    }
  }
}

TEST(RequestValues, PathsSplitBeforeDecoding) {
  // Cutting at the literal slashes first keeps an encoded slash inside its part: "a%2Fb" stays one
  // well name, where decoding first would give four parts. The query is dropped before the split,
  // so its "/y" adds no part.
  Result<std::vector<std::string>> parts = SplitPath("/wells/a%2Fb/cards?x=/y");
  ASSERT_TRUE(parts.ok());
  EXPECT_EQ(*parts, (std::vector<std::string>{"wells", "a/b", "cards"}));
  // A path must begin with a slash, and one bad escape in a part refuses the whole path.
  EXPECT_FALSE(SplitPath("wells").ok());
  EXPECT_FALSE(SplitPath("/wells/%G0").ok());
}

// Quotes and markup are legal in a name, so code that puts one into SQL or a page must still
// escape it. What is refused is an empty or overlong name, control characters and malformed UTF-8.
// The limit counts bytes, not characters, and is inclusive.
TEST(RequestValues, WellNames) {
  struct Case {
    std::string name;
    bool ok;
  } cases[] = {
      {"O'Brien", true},
      {"<script>alert(1)</script>", true},
      {"北12-34", true},
      {"", false},
      {std::string(kMaxWellNameBytes, 'w'), true},
      {std::string(kMaxWellNameBytes + 1, 'w'), false},
      {"a\nb", false},
      {"a\x7F", false},
      {"\xFF\xFE", false},      // not UTF-8
      {"\xC0\xAF", false},      // overlong '/'
      {"\xED\xA0\x80", false},  // a surrogate
      {"\xE5\x8C", false},      // cut short
      {"\xC2\x85", false},      // a C1 control
  };
  for (const Case& c : cases) EXPECT_EQ(CheckWellName(c.name).ok(), c.ok) << c.name;
}

// An accepted time comes out in one padded form, with a space even where a T came in. Years run
// from 2000 to 2099, the day must exist in its month, and a trailing character refuses the text.
TEST(RequestValues, CardTimes) {
  struct Case {
    const char* in;
    // allow_date admits times to the minute as well as bare dates. end_of_day fills in what is
    // missing with its last second: a date gets 23:59:59, "23:05" gets ":59".
    bool allow_date, end_of_day;
    const char* out;  // null: refused
  } cases[] = {
      {"2026-12-03 23:00:00", false, false, "2026-12-03 23:00:00"},
      {"2026-12-03T23:00:00", false, false, "2026-12-03 23:00:00"},
      {"2026-12-03", false, false, nullptr},
      {"2026-12-03", true, false, "2026-12-03 00:00:00"},
      {"2026-12-03", true, true, "2026-12-03 23:59:59"},
      {"2028-02-29", true, false, "2028-02-29 00:00:00"},
      {"2026-02-29", true, false, nullptr},
      {"2026-02-31", true, false, nullptr},
      {"2100-01-01", true, false, nullptr},
      {"1999-12-31", true, false, nullptr},
      {"2026-12-03 24:00:00", false, false, nullptr},
      {"2026-12-03 23:00", false, false, nullptr},
      // A period's end may come to the minute, as time inputs send it.
      {"2026-12-03T23:05", true, false, "2026-12-03 23:05:00"},
      {"2026-12-03 23:05", true, true, "2026-12-03 23:05:59"},
      {"2026-12-03 23:60", true, false, nullptr},
      {"2026-12-03x23:05", true, false, nullptr},
      {"2026-12-03 23:00:00'", false, false, nullptr},
      {"2026-1-3 1:00:00", false, false, nullptr},
  };
  for (const Case& c : cases) {
    Result<std::string> got = ParseCardTime(c.in, c.allow_date, c.end_of_day);
    EXPECT_EQ(got.ok(), c.out != nullptr) << c.in;
    if (got.ok() && c.out) {
      EXPECT_EQ(*got, c.out) << c.in;
    }
  }
}

// A missing end is set seven days from the given one, after padding: to "2026-03-02" becomes
// 23:59:59 that day, so from is 2026-02-23 23:59:59. With neither given, the period ends at
// latest. December 1 to 31 is a second short of 31 days and passes; one more day does not.
TEST(RequestValues, Periods) {
  struct Case {
    const char *from, *to, *latest;
    const char *want_from, *want_to;  // null: refused
  } cases[] = {
      {"", "", "2026-12-03 23:00:00", "2026-11-26 23:00:00", "2026-12-03 23:00:00"},
      {"2026-12-30", "", "", "2026-12-30 00:00:00", "2027-01-06 00:00:00"},
      {"", "2026-03-02", "", "2026-02-23 23:59:59", "2026-03-02 23:59:59"},
      {"2026-12-01", "2026-12-31", "", "2026-12-01 00:00:00", "2026-12-31 23:59:59"},
      {"2026-12-01", "2027-01-01", "", nullptr, nullptr},  // longer than 31 days
      {"2026-12-03", "2026-12-01", "", nullptr, nullptr},  // backwards
      {"soon", "", "", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    Result<Period> got = ResolvePeriod(c.from, c.to, c.latest);
    EXPECT_EQ(got.ok(), c.want_from != nullptr) << c.from << " " << c.to;
    if (got.ok() && c.want_from) {
      EXPECT_EQ(got->from, c.want_from);
      EXPECT_EQ(got->to, c.want_to);
    }
  }
}

TEST(RequestValues, LiteralsDoubleQuotes) {
  EXPECT_EQ(SqlLiteral("O'Brien"), "'O''Brien'");
  EXPECT_EQ(SqlLiteral("x' OR '1'='1"), "'x'' OR ''1''=''1'");
  // A backslash stays single, since standard SQL gives it no meaning inside a literal; only quotes
  // are doubled.
  EXPECT_EQ(SqlLiteral("a\\"), "'a\\'");
}

// The viewer's from and to, the command's --from and --to and the
// library's rule (which Python's read_cards uses) take and refuse the
// same texts, with the same padded result.
TEST(RequestValues, TimesAgreeWithTheCommandAndTheLibrary) {
  const char* texts[] = {"2026-12-03",
                         "2026-12-03 23:00:00",
                         "2026-12-03T23:00:00",
                         "2026-12-03 23:00",
                         "2026-02-31",
                         "2026-02-29",
                         "2028-02-29",
                         "1999-12-31",
                         "2100-01-01",
                         "2026-12-03 24:00:00",
                         "2026-13-01",
                         "2026-1-3",
                         "2026-12-03' OR '1'='1",
                         "",
                         "yesterday"};
  for (const char* text : texts) {
    for (bool end : {false, true}) {
      SCOPED_TRACE(std::string(text) + (end ? " (to)" : " (from)"));
      // Dates are allowed here because the other two parsers take them too.
      const Result<std::string> viewer = ParseCardTime(text, true, end);
      const Result<std::string> command = app::ParseUserTime(text, end);
      const Result<std::string> library =
          tervolin::ParseCardTime(text, end ? TimeForm::kToEnd : TimeForm::kFromStart);
      // These must be ASSERTs: the branch below reads all three results on the strength of
      // library.ok() alone.
      ASSERT_EQ(viewer.ok(), library.ok());
      ASSERT_EQ(command.ok(), library.ok());
      if (library.ok()) {
        EXPECT_EQ(*viewer, *library);
        EXPECT_EQ(*command, *library);
      } else {
        // Refusals must agree to the word, so changing a message in one parser means changing it
        // in all three.
        EXPECT_EQ(viewer.status().message(), library.status().message());
        EXPECT_EQ(command.status().message(), library.status().message());
      }
    }
  }
}

}  // namespace
}  // namespace tervolin::serve
