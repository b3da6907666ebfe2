// Events from a well's cards: the changes and silences a subscriber is
// told of, and that the cards alone decide them, so a reader that starts
// anywhere (a restart) finds the same events with the same ids.
#include "tervolin/well_events.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "histories.h"

namespace tervolin::testing {
namespace {

std::vector<WellCardCondition> Calls(const std::vector<std::pair<PumpCondition, int>>& runs,
                                     int64_t step = kHour) {
  std::vector<WellCardCondition> out;
  for (const auto& [c, n] : runs) {
    for (int i = 0; i < n; ++i) {
      out.push_back({kStart + static_cast<int64_t>(out.size()) * step, c, 0.9});
    }
  }
  return out;
}

TEST(WellEvents, ChangesAndSilencesWithStableIds) {
  using C = PumpCondition;
  // Full for a day, pumping off, then a part; then six hours without a card.
  std::vector<WellCardCondition> cards = Calls({{C::kFull, 24}, {C::kFluidPound, 30}, {C::kRodPart, 30}});
  WellEventOptions o;
  o.condition.now_s = cards.back().time_s + 6 * kHour;
  const Result<std::vector<WellEvent>> events = WellEvents("K-1", cards, o);
  ASSERT_TRUE(events.ok());
  std::vector<std::string> kinds;
  for (const WellEvent& e : *events) kinds.push_back(e.kind);
  EXPECT_EQ(kinds, (std::vector<std::string>{"pumping_off", "rod_part", "no_data"}));
  const WellEvent& off = (*events)[0];
  // The day's status turns when the pounding cards outnumber the full ones.
  EXPECT_EQ(off.to, C::kFluidPound);
  EXPECT_EQ(off.from, C::kFull);
  EXPECT_EQ(off.id, "K-1/" + EventTimeText(off.card_s) + "/pumping_off");
  EXPECT_GT(off.card_s, kStart + 24 * kHour);
  const WellEvent& silent = (*events)[2];
  EXPECT_EQ(silent.card_s, cards.back().time_s);
  EXPECT_EQ(silent.time_s, cards.back().time_s + kHour + 3 * kHour) << "usual interval + silence";
  EXPECT_EQ(EventTimeText(kStart), "2026-12-01T00:00:00");

  // A card arrives after the silence: the silence keeps its id.
  cards.push_back({o.condition.now_s, C::kRodPart, 0.9});
  const Result<std::vector<WellEvent>> later = WellEvents("K-1", cards, o);
  ASSERT_TRUE(later.ok());
  ASSERT_EQ(later->size(), 3u);
  EXPECT_EQ((*later)[2].id, silent.id);
}

TEST(WellEvents, AStatusIsToldOnceItHoldsForTheCardsAsked) {
  using C = PumpCondition;
  // A window of one card: the status is each card's call.
  const struct {
    const char* name;
    std::vector<std::pair<C, int>> runs;
    int confirm;
    std::vector<std::string> kinds;
    std::vector<int> first_card;  // the card each event is named for
  } cases[] = {
      {"one pounding card", {{C::kFull, 3}, {C::kFluidPound, 1}, {C::kFull, 3}}, 2, {}, {}},
      {"one pounding card, told at once", {{C::kFull, 3}, {C::kFluidPound, 1}, {C::kFull, 3}}, 1,
       {"pumping_off", "condition"}, {3, 4}},
      {"two pounding cards", {{C::kFull, 3}, {C::kFluidPound, 2}, {C::kFull, 3}}, 2,
       {"pumping_off", "condition"}, {3, 5}},
      {"an unsure card is no change", {{C::kGasLock, 3}, {C::kUnknown, 2}, {C::kGasLock, 3}}, 1, {}, {}},
  };
  for (const auto& c : cases) {
    const std::vector<WellCardCondition> cards = Calls(c.runs);
    WellEventOptions o;
    o.condition.window_s = kHour;
    o.condition.now_s = cards.back().time_s;
    o.confirm_cards = c.confirm;
    const std::vector<WellEvent> events = WellEvents("W", cards, o).value();
    std::vector<std::string> kinds;
    std::vector<int> first;
    for (const WellEvent& e : events) {
      kinds.push_back(e.kind);
      first.push_back(static_cast<int>((e.card_s - kStart) / kHour));
      EXPECT_EQ(e.time_s, e.card_s + (c.confirm - 1) * kHour) << c.name << ": told at the confirming card";
    }
    EXPECT_EQ(kinds, c.kinds) << c.name;
    EXPECT_EQ(first, c.first_card) << c.name;
  }
}

TEST(WellEvents, AReaderStartingLaterFindsTheSameEvents) {
  using C = PumpCondition;
  const std::vector<WellCardCondition> cards =
      Calls({{C::kFull, 30}, {C::kGasInterference, 20}, {C::kGasLock, 20}, {C::kFull, 40}});
  WellEventOptions all;
  all.condition.now_s = cards.back().time_s;
  const std::vector<WellEvent> whole = WellEvents("W", cards, all).value();
  ASSERT_GE(whole.size(), 3u);
  for (size_t from_card : {size_t{10}, size_t{45}, size_t{60}}) {
    WellEventOptions o = all;
    o.from_s = cards[from_card].time_s;
    // Only the cards from a window before from_s on, as a restarted reader reads.
    std::vector<WellCardCondition> tail;
    for (const WellCardCondition& c : cards) {
      if (c.time_s > o.from_s - o.condition.window_s) tail.push_back(c);
    }
    const std::vector<WellEvent> got = WellEvents("W", tail, o).value();
    std::vector<std::string> want, have;
    for (const WellEvent& e : whole) {
      if (e.time_s >= o.from_s) want.push_back(e.id);
    }
    for (const WellEvent& e : got) have.push_back(e.id);
    EXPECT_EQ(have, want) << "from card " << from_card;
  }
  std::set<std::string> ids;
  for (const WellEvent& e : whole) EXPECT_TRUE(ids.insert(e.id).second) << e.id << " twice";
}

}  // namespace
}  // namespace tervolin::testing
