// The wells page's answers: kept until the field changes (AnswerCache),
// and the wells CSV's text cells, which a spreadsheet must not run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serve/answer_cache.h"
#include "serve/compression.h"
#include "serve/pages.h"

namespace tervolin::serve {
namespace {

TEST(AnswerCache, KeptUntilTheStampOrTheMinuteChanges) {
  AnswerCache cache;
  int made = 0;
  auto make = [&made](int status) {
    return [&made, status] {
      ++made;
      Reply r;
      r.status = status;
      r.content_type = "application/json; charset=utf-8";
      r.body = std::string(4000, 'a') + std::to_string(made);
      return r;
    };
  };
  struct Ask {
    const char* key;
    const char* stamp;
    const char* minute;
    int status;
    int made_after;  // how many answers were made by then
  };
  const std::vector<Ask> asks = {
      {"json", "1|g", "2026-12-01 10:00", 200, 1},
      {"json", "1|g", "2026-12-01 10:00", 200, 1},  // kept
      {"page", "1|g", "2026-12-01 10:00", 200, 2},  // another key
      {"json", "2|g", "2026-12-01 10:00", 200, 3},  // a commit
      {"json", "2|h", "2026-12-01 10:00", 200, 4},  // GT.cfg changed
      {"json", "2|h", "2026-12-01 10:01", 200, 5},  // the next minute
      {"page", "2|h", "2026-12-01 10:01", 503, 6},  // a failure is not kept
      {"page", "2|h", "2026-12-01 10:01", 200, 7},
      {"page", "2|h", "2026-12-01 10:01", 200, 7},
      {"json", "2|h", "2026-12-01 10:01", 200, 7},
  };
  std::string last_json;
  for (const Ask& a : asks) {
    const Reply r = cache.Get(a.key, a.stamp, a.minute, make(a.status));
    EXPECT_EQ(made, a.made_after) << a.key << " " << a.stamp << " " << a.minute;
    EXPECT_EQ(r.status, a.status);
    if (a.status == 200) {
      // Compressed once, when made.
      ASSERT_TRUE(r.gzipped) << a.key;
      EXPECT_LT(r.gzipped->size(), r.body.size());
    }
  }
}

TEST(WellsCsv, TextCellsASpreadsheetWouldRunAreText) {
  const std::vector<std::pair<std::string, std::string>> cells = {
      {"K-104", "K-104"},
      {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
      {"+1", "'+1"},
      {"-1+2", "'-1+2"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tX", "'\tX"},
      {"\rX", "\"'\rX\""},
      {"A=1", "A=1"},
      {"A,B", "\"A,B\""},
      {"", ""},
  };
  for (const auto& [text, cell] : cells) EXPECT_EQ(CsvField(text), cell) << text;

  FieldSummary field;
  WellSummary well;
  well.name = "=1+2";
  well.address = "@3";
  field.wells.push_back(well);
  const std::string csv = WellsCsv(field);
  EXPECT_NE(csv.find("\r\n'=1+2,'@3,"), std::string::npos) << csv;
}

}  // namespace
}  // namespace tervolin::serve
