// The wells page's answers: kept until the field changes and made anew
// once per change while requests are answered meanwhile (AnswerCache),
// and the wells CSV's text cells, which a spreadsheet must not run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "serve/answer_cache.h"
#include "serve/compression.h"
#include "serve/pages.h"

namespace tervolin::serve {
namespace {

// Asked one after the other with max_age 0 (and no checks of the field
// but those a request brings), every request waits for a check after it
// came: a commit makes every kept key anew once, whichever key was asked,
// and a failure goes to its request alone.
TEST(AnswerCache, MadeAnewOncePerChangeOfTheStamp) {
  std::mutex mu;
  std::string stamp;
  AnswerCache cache(
      [&]() -> Result<std::string> {
        std::lock_guard lock(mu);
        return stamp;
      },
      std::chrono::milliseconds(0), std::chrono::hours(1));
  std::map<std::string, std::atomic<int>> made;  // by key, counted on the cache's thread
  made["json"] = 0;
  made["page"] = 0;
  auto make = [&made](std::string key, int status) {
    return [&made, key, status](const std::string&) {
      const int n = ++made.at(key);
      Reply r;
      r.status = status;
      r.content_type = "application/json; charset=utf-8";
      r.body = std::string(4000, 'a') + std::to_string(n);
      return r;
    };
  };
  struct Ask {
    const char* key;
    const char* stamp;  // the field's, with the minute
    int status;
    int made_after;  // answers made for the key by then
  };
  const std::vector<Ask> asks = {
      {"json", "1|g 10:00", 200, 1},
      {"json", "1|g 10:00", 200, 1},  // kept
      {"page", "1|g 10:00", 200, 1},  // another key
      {"json", "2|g 10:00", 200, 2},  // a commit
      {"page", "2|g 10:00", 200, 2},  // made for it while json was asked
      {"json", "2|h 10:00", 200, 3},  // GT.cfg changed
      {"json", "2|h 10:01", 200, 4},  // the next minute
      {"page", "3|h 10:01", 503, 5},  // a failure is not kept
      {"page", "3|h 10:01", 200, 6},
      {"page", "3|h 10:01", 200, 6},
      {"json", "3|h 10:01", 200, 5},
  };
  for (const Ask& a : asks) {
    {
      std::lock_guard lock(mu);
      stamp = a.stamp;
    }
    const Reply r = *cache.Get(a.key, make(a.key, a.status));
    EXPECT_EQ(made.at(a.key), a.made_after) << a.key << " " << a.stamp;
    EXPECT_EQ(r.status, a.status);
    if (a.status == 200) {
      // Compressed once, when made.
      ASSERT_TRUE(r.gzipped) << a.key;
      EXPECT_LT(r.gzipped->size(), r.body.size());
    }
  }
}

// A field committing every millisecond or two, a slow rebuild and clients
// asking all the while: every answer is whole, none is older than max_age
// (it shows the field at least as it was max_age before it was asked),
// and an answer is made at most once per change the cache saw, not once
// per request.
TEST(AnswerCache, AnswersDuringCommitsAreWholeAndYoungEnough) {
  using Clock = std::chrono::steady_clock;
  const auto max_age = std::chrono::milliseconds(30);
  std::mutex mu;
  std::vector<std::pair<Clock::time_point, int>> commits = {{Clock::now(), 0}};
  int version = 0;
  auto current = [&] {
    std::lock_guard lock(mu);
    return version;
  };
  std::atomic<int> changes_seen{0}, made{0};
  int last_seen = -1;
  AnswerCache cache(
      [&]() -> Result<std::string> {
        const int v = current();
        if (v != last_seen) ++changes_seen;  // only the cache's thread asks
        last_seen = v;
        return std::to_string(v);
      },
      max_age);
  // The body: 20,000 copies of one letter and the version it shows.
  auto make = [&](const std::string&) {
    ++made;
    const int v = current();
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
    Reply r;
    r.content_type = "text/plain";
    r.body = std::string(20000, static_cast<char>('a' + v % 26)) + "#" + std::to_string(v);
    return r;
  };
  std::atomic<bool> done{false};
  std::thread committer([&] {
    while (!done) {
      {
        std::lock_guard lock(mu);
        ++version;
        commits.emplace_back(Clock::now(), version);
      }
      std::this_thread::sleep_for(std::chrono::microseconds(1500));
    }
  });
  struct Seen {
    Clock::time_point asked;
    Reply reply;
  };
  std::vector<std::vector<Seen>> seen(6);
  std::vector<std::thread> clients;
  for (auto& mine : seen) {
    clients.emplace_back([&, &mine = mine] {
      const auto until = Clock::now() + std::chrono::milliseconds(400);
      while (Clock::now() < until) {
        const auto asked = Clock::now();
        mine.push_back({asked, *cache.Get("page", make)});
      }
    });
  }
  for (std::thread& t : clients) t.join();
  done = true;
  committer.join();
  size_t answers = 0;
  for (const auto& mine : seen) {
    for (const Seen& s : mine) {
      ++answers;
      ASSERT_EQ(s.reply.status, 200);
      const std::string& body = s.reply.body;
      const size_t hash = body.find('#');
      ASSERT_EQ(hash, 20000u);
      const int v = std::stoi(body.substr(hash + 1));
      EXPECT_EQ(body.find_first_not_of(static_cast<char>('a' + v % 26)), hash) << "torn answer";
      // The newest version committed max_age before the request.
      int floor = 0;
      for (const auto& [at, c] : commits) {
        if (at <= s.asked - max_age) floor = c;
      }
      EXPECT_GE(v, floor) << "an answer older than max_age";
    }
  }
  EXPECT_LE(made, changes_seen + 1);
  EXPECT_GT(answers, static_cast<size_t>(made)) << "every request made its own answer";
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
      {"K\xFF\xFE" "1", "K\\xFF\\xFE1"},  // bytes stored that are not UTF-8: escaped
      {"=\xC0\xAF", "'=\\xC0\\xAF"},      // an overlong '/' too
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
