// The pipeline's cards in flight (IngestPipeline::Item) and its batches,
// shared by the pipeline and its store thread.
#ifndef TERVOLIN_APPS_CLI_INGEST_BATCH_H_
#define TERVOLIN_APPS_CLI_INGEST_BATCH_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/ingest_pipeline.h"
#include "cli/worker_pool.h"
#include "field/pump_rows.h"

namespace tervolin::app {

struct IngestPipeline::Item {
  IncomingCard in;
  std::string well;  // UTF-8; empty when the address names no well
  std::string time;  // padded test time
  CardReport report;
  bool found = false;  // stored whole already: not analysed again
  // None of its rows was found, and no batch still storing may store it.
  bool none_stored = false;
  bool no_parameters = false;
  // Made once the card is analysed: a card is some 8 KB, most items of a
  // capture stored already never need one.
  std::unique_ptr<CardToWrite> out;
  std::vector<std::string> pump_boxes;  // shown only for a card that is stored
  std::optional<PumpFigures> pump;
};

struct IngestPipeline::Batch {
  std::vector<Item> items;
  std::vector<size_t> asked;             // the items to look up, by index
  std::shared_ptr<WorkerPool::Job> job;  // its analysis
  std::vector<std::string> warnings;     // of its store, shown before its cards
  bool stored = false;                   // under the store thread's lock
};

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_CLI_INGEST_BATCH_H_
