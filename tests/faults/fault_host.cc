// A host process for the fault tests. In its current directory (GT.cfg,
// Setting.ini) it stores the cards (DAY, FIRST) .. (DAY, FIRST+COUNT-1)
// through GTCL_DLL and prints one line per card, "<day> <index>
// <outcome>", outcome one of stored, present, skipped, refused, failed.
//
//   fault_host DAY FIRST COUNT [BATCH [PAUSE_MS [writer]]]
//
// BATCH > 0 stores the cards in batches of that many, as a bulk ingest
// does: a batch whose commit fails is rolled back and its cards stored
// again one by one, so what is printed is what the database holds.
// PAUSE_MS waits between cards. "writer" stores through CardWriter
// instead (each card prepared as GTCL_DLL prepares it, batches of BATCH,
// a batch that fails stored card by card). Boxes go to stderr.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "fault_cards.h"
#include "tervolin/exports.h"
#include "tervolin/card_writer.h"
#include "tervolin/message_box.h"
#include "tervolin/stored_cards.h"
#include "tervolin/store_batch.h"

namespace {

using tervolin::CardStore;

CardStore Store(int day, int index) {
  GTDLY packet = tervolin::testing::FaultPacket(day, index);
  Figure card = tervolin::testing::FaultCard(index);
  FreeFigureList(GTCL_DLL(&packet, &card).Card);
  return tervolin::LastCardStore().outcome;
}

// The cards through CardWriter, as the ingest stores them.
int StoreWithWriter(int day, int first, int count, int batch_size) {
  tervolin::Result<std::string> text = tervolin::FolderConnectionText(".");
  if (!text.ok()) return 1;
  auto writer = tervolin::CardWriter::Open(*text, *text);
  if (!writer.ok()) {
    std::fprintf(stderr, "cannot open the writer: %s\n", writer.status().message().c_str());
    return 1;
  }
  if (batch_size < 1) batch_size = 1;
  for (int start = first; start < first + count;) {
    const int n = std::min(batch_size, first + count - start);
    std::vector<tervolin::CardToWrite> cards(n);
    std::vector<const tervolin::CardToWrite*> pointers;
    for (int i = 0; i < n; ++i) {
      tervolin::CardToWrite& c = cards[i];
      c.packet = tervolin::testing::FaultPacket(day, start + i);
      c.card = tervolin::testing::FaultCard(start + i);
      const std::string well = ReadJinghao(c.packet.Addr).str();
      auto params = (*writer)->WellParameters({well});
      const tervolin::JingParam* p = params.ok() ? &params->at(well) : nullptr;
      for (const std::string& m : tervolin::PrepareCard(c.packet, well, p, &c.card).messages) {
        std::fprintf(stderr, "box: %s\n", m.c_str());
      }
      pointers.push_back(&c);
    }
    std::vector<CardStore> outcomes(n, CardStore::kFailed);
    auto written = (*writer)->WriteBatch(pointers);
    if (written.ok()) {
      for (int i = 0; i < n; ++i) outcomes[i] = (*written)[i].outcome;
    } else {
      std::fprintf(stderr, "batch: %s\n", written.status().message().c_str());
      for (int i = 0; i < n; ++i) {
        const tervolin::CardWritten w = (*writer)->WriteOne(cards[i]);
        outcomes[i] = w.outcome;
        for (const std::string& m : w.messages) std::fprintf(stderr, "box: %s\n", m.c_str());
      }
    }
    for (int i = 0; i < n; ++i) {
      std::printf("%d %d %s\n", day, start + i, tervolin::testing::OutcomeWord(outcomes[i]));
    }
    std::fflush(stdout);
    start += n;
  }
  return 0;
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
  if (argc > 6 && std::string(argv[6]) == "writer") {
    return StoreWithWriter(day, first, count, batch_size);
  }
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
