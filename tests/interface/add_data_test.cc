/*
 * Checks that AddData turns an array of packets into a linked list in array order, frees the list
 * it is handed before building the new one, and hands that list back as it was when the count is
 * below one. Packets fills the input with a known byte pattern.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/module_state.h"
#include "tervolin/tervolin.h"

namespace {

std::vector<GTDATA> Packets(int count) {
  std::vector<GTDATA> items(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    auto* bytes = reinterpret_cast<unsigned char*>(&items[static_cast<size_t>(i)]);
    // Makes the same byte differ between packets, so a copy of the wrong one shows: byte 2 is 14
    // in packet 0 and 15 in packet 1.
    for (size_t b = 0; b < sizeof(GTDATA); ++b) bytes[b] = static_cast<unsigned char>(b * 7 + i);
  }
  return items;
}

int Length(const GTDLY* list) {
  int n = 0;
  for (; list; list = list->next) ++n;
  return n;
}

TEST(AddData, CountBelowOneReturnsTheListUntouched) {
  auto items = Packets(3);
  GTDLY* list = AddData(3, nullptr, items.data());
  EXPECT_EQ(AddData(0, list, items.data()), list);
  EXPECT_EQ(Length(list), 3);
  EXPECT_EQ(AddData(-5, nullptr, items.data()), nullptr);
  FreePacketList(list);
}

TEST(AddData, CopiesEveryPacketByteInArrayOrder) {
  auto items = Packets(2);
  items[1].Tail = 0xBEEF;
  GTDLY* list = AddData(2, nullptr, items.data());
  ASSERT_EQ(Length(list), 2);
  EXPECT_EQ(std::memcmp(static_cast<GTDATA*>(list), &items[0], sizeof(GTDATA)), 0);
  EXPECT_EQ(std::memcmp(static_cast<GTDATA*>(list->next), &items[1], sizeof(GTDATA)), 0);
  EXPECT_EQ(list->next->Tail, 0xBEEF);
  EXPECT_EQ(list->next->next, nullptr);
  FreePacketList(list);
}

TEST(AddData, ReleasesTheOldListBeforeBuildingTheNewOne) {
  auto items = Packets(3);
  GTDLY* old_list = AddData(3, nullptr, items.data());
  GTDLY* list = AddData(1, old_list, items.data() + 2);  // the sanitizer build checks the release
  // old_list has been released by now and must not be read or freed again.
  ASSERT_EQ(Length(list), 1);
  EXPECT_EQ(std::memcmp(static_cast<GTDATA*>(list), &items[2], sizeof(GTDATA)), 0);
  FreePacketList(list);
  EXPECT_EQ(tervolin::CurrentModuleState(), nullptr);
}

}  // namespace
