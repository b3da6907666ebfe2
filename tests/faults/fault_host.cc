// A host process for the fault tests. In its current directory (GT.cfg,
// Setting.ini) it stores the cards (DAY, FIRST) .. (DAY, FIRST+COUNT-1)
// through GTCL_DLL and prints one line per card, "<day> <index>
// <outcome>", outcome one of stored, present, skipped, refused, failed.
//
//   fault_host DAY FIRST COUNT [BATCH [PAUSE_MS]]
//
// BATCH > 0 stores the cards in batches of that many, as a bulk ingest
// does: a batch whose commit fails is rolled back and its cards stored
// again one by one, so what is printed is what the database holds.
// PAUSE_MS waits between cards. Boxes go to stderr.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "fault_cards.h"
#include "tervolin/exports.h"
#include "tervolin/message_box.h"
#include "tervolin/store_batch.h"

namespace {

using tervolin::CardStore;

CardStore Store(int day, int index) {
  GTDLY packet = tervolin::testing::FaultPacket(day, index);
  Figure card = tervolin::testing::FaultCard(index);
  FreeFigureList(GTCL_DLL(&packet, &card).Card);
  return tervolin::LastCardStore().outcome;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: fault_host DAY FIRST COUNT [BATCH [PAUSE_MS]]\n");
    return 2;
  }
  const int day = std::atoi(argv[1]), first = std::atoi(argv[2]), count = std::atoi(argv[3]);
  const int batch_size = argc > 4 ? std::atoi(argv[4]) : 0;
  const int pause_ms = argc > 5 ? std::atoi(argv[5]) : 0;
  SetMessageBoxHandler(
      [](const CString& text) { std::fprintf(stderr, "box: %s\n", text.GetString()); });
  ReadGTP();
  for (int start = first; start < first + count;) {
    const int n = batch_size > 0 ? std::min(batch_size, first + count - start) : 1;
    std::vector<CardStore> outcomes;
    tervolin::StoreBatch batch;
    const bool batched = batch_size > 0 && batch.Begin().ok();
    for (int i = start; i < start + n; ++i) {
      outcomes.push_back(Store(day, i));
      if (pause_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
    }
    if (batched && !batch.Commit().ok()) {
      for (int i = start; i < start + n; ++i) outcomes[i - start] = Store(day, i);
    }
    for (int i = start; i < start + n; ++i) {
      std::printf("%d %d %s\n", day, i, tervolin::testing::OutcomeWord(outcomes[i - start]));
    }
    std::fflush(stdout);
    start += n;
  }
  return 0;
}
