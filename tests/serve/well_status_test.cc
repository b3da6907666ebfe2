// The status of a well over its recent cards and its events, on small
// windows built by hand: each row names what it shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "serve/events.h"
#include "serve/well_status.h"

namespace tervolin::serve {
namespace {

// Hourly cards from 2026-12-01 00:00:00, one per letter of pattern:
// f full, g gas lock, i gas interference, s standing valve leak.
std::vector<StatusCard> Hourly(const std::string& pattern, double confidence = 0.9) {
  std::vector<StatusCard> out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char time[48];
    std::snprintf(time, sizeof time, "2026-12-%02zu %02zu:00:00", 1 + i / 24, i % 24);
    const char* name = pattern[i] == 'g'   ? "gas_lock"
                       : pattern[i] == 'i' ? "gas_interference"
                       : pattern[i] == 's' ? "standing_valve_leak"
                                           : "full";
    out.push_back({time, name, confidence});
  }
  return out;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// What the viewer makes of the library's summary: its words, counts and
// times, for cards of every kind (the library's own tables test its rules).
TEST(WellStatus, TheLibrarysSummaryInTheViewersWords) {
  struct Case {
    const char* what;
    std::string pattern;
    const char* now;  // empty: the last card's time
    const char* status;
    int count, window;
    const char* since;  // empty: none
  } cases[] = {
      {"mostly a leak, the newest card full", Repeat("s", 14) + Repeat("f", 6), "",
       "standing_valve_leak", 14, 20, ""},
      {"a tie goes to the more severe, held since its run began", Repeat("f", 10) + Repeat("g", 10),
       "", "gas_lock", 10, 20, "2026-12-01 10:00:00"},
      {"silent for longer than its interval and three hours", Repeat("f", 10),
       "2026-12-01 13:00:01", "no_data", 0, 10, "2026-12-01 09:00:00"},
      {"four hours after an hourly card is not yet silent", Repeat("f", 10), "2026-12-01 13:00:00",
       "full", 10, 10, "2026-12-01 00:00:00"},
  };
  for (const Case& c : cases) {
    const std::vector<StatusCard> cards = Hourly(c.pattern);
    const std::string now = *c.now ? c.now : cards.back().time;
    const WellStatus s = SummarizeWell(cards, now, StatusSettings{});
    EXPECT_EQ(s.status, c.status) << c.what;
    EXPECT_EQ(s.status_count, c.count) << c.what;
    EXPECT_EQ(s.window_cards, c.window) << c.what;
    EXPECT_EQ(s.status_since, c.since) << c.what;
    EXPECT_EQ(s.last_card_time, cards.back().time) << c.what;
  }
}

TEST(WellStatus, CardsWithoutConfidentCalls) {
  // No pump cards at all: the newest card's words, counted.
  std::vector<StatusCard> plain = Hourly("fffff");
  for (StatusCard& c : plain) c.condition = "not_analysed", c.confidence = std::nullopt;
  WellStatus s = SummarizeWell(plain, plain.back().time, StatusSettings{});
  EXPECT_EQ(s.status, "not_analysed");
  EXPECT_EQ(s.status_count, 5);
  EXPECT_EQ(s.status_since, plain.front().time);
  // Pump cards the diagnosis is unsure of: unknown, nothing counted.
  s = SummarizeWell(Hourly("gggg", 0.3), "2026-12-01 03:00:00", StatusSettings{});
  EXPECT_EQ(s.status, "unknown");
  EXPECT_EQ(s.status_count, 0);
  EXPECT_FALSE(s.confidence.has_value());
  EXPECT_EQ(SummarizeWell({}, "2026-12-01 07:00:00", StatusSettings{}).status, "no_cards");
}

TEST(WellStatus, AgeIntervalAndConfidence) {
  std::vector<StatusCard> cards = Hourly("ggggf");
  cards[0].confidence = 0.5;
  cards[1].confidence = std::nullopt;  // a card without a confident call
  // One outage of 1 h 30 min more: the median gap stays an hour.
  cards.push_back({"2026-12-01 06:30:00", "gas_lock", 1.0});
  const WellStatus s = SummarizeWell(cards, "2026-12-01 07:00:00", StatusSettings{});
  EXPECT_EQ(s.status, "gas_lock");
  EXPECT_EQ(s.status_count, 4);
  EXPECT_EQ(s.window_cards, 6);
  EXPECT_EQ(s.status_since, "2026-12-01 06:30:00") << "the full card broke the run";
  EXPECT_EQ(s.usual_interval_s, 3600);
  EXPECT_EQ(s.last_card_age_s, 1800);
  ASSERT_TRUE(s.confidence.has_value());
  EXPECT_NEAR(*s.confidence, (0.5 + 0.9 + 0.9 + 1.0) / 4, 1e-12);
}

TEST(WellStatus, SecondsOfPaddedTimes) {
  struct Case {
    const char* time;
    std::optional<int64_t> seconds;  // from Python's calendar.timegm
  } cases[] = {
      {"1970-01-01 00:00:00", 0},
      {"2000-03-01 00:00:00", 951868800},
      {"2026-12-01 00:00:00", 1796083200},
      {"2028-02-29 12:34:56", 1835440496},
      {"2099-12-31 23:59:59", 4102444799},
      {"2026-12-01T00:00:00", std::nullopt},
      {"2026-12-01 00:00", std::nullopt},
      {"2026-13-01 00:00:00", std::nullopt},
      {"2026-12-01 24:00:00", std::nullopt},
      {"2026-12-0x 00:00:00", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(SecondsOf(c.time), c.seconds) << c.time;
}

CardFigures Card(const std::string& time, const char* condition) {
  CardFigures c;
  c.time = time;
  c.analysed = true;
  c.theoretical_m3d = 30;
  c.pump_condition = condition;
  return c;
}

TEST(WellEvents, ChangesGapsAndSilenceNewestFirst) {
  const std::vector<CardFigures> cards = {
      Card("2026-12-01 00:00:00", "full"),     Card("2026-12-01 01:00:00", "full"),
      Card("2026-12-01 02:00:00", "gas_lock"), Card("2026-12-01 03:00:00", "gas_lock"),
      Card("2026-12-01 09:00:00", "gas_lock"),  // after a 6 h gap
      Card("2026-12-01 10:00:00", "full"),
  };
  const std::vector<Event> events = WellEvents("K-1", cards, "2026-12-01 20:00:00", {});
  struct Want {
    const char *kind, *time, *text;
  } want[] = {
      {"change", "2026-12-01 10:00:00", "gas lock \xE2\x86\x92 full"},
      {"gap", "2026-12-01 09:00:00", "no card for 6 h"},
      {"change", "2026-12-01 02:00:00", "full \xE2\x86\x92 gas lock"},
  };
  // The silence after the last card comes first of all (10 h > 1 h + 3 h).
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].kind, "silent");
  EXPECT_EQ(events[0].card, "2026-12-01 10:00:00");
  EXPECT_EQ(events[0].gap_s, 10 * 3600);
  // The silent event and the change share the last card's time; the rest follow by time.
  std::vector<Event> rest(events.begin() + 1, events.end());
  for (size_t i = 0; i < rest.size(); ++i) {
    EXPECT_EQ(rest[i].kind, want[i].kind) << i;
    EXPECT_EQ(rest[i].time, want[i].time) << i;
    EXPECT_EQ(rest[i].card, want[i].time) << i;
    EXPECT_EQ(EventText(rest[i]), want[i].text) << i;
  }
  EXPECT_TRUE(WellEvents("K-1", cards, "2026-12-01 14:00:00", {}).size() == 3u)
      << "four hours after an hourly card is no silence";
}

}  // namespace
}  // namespace tervolin::serve
