// The road of received cards into a field: read and decoded, analysed and
// given their pump cards on a pool of worker threads, stored by one
// writer in batches (tervolin::CardWriter) on a thread of its own, and
// reported in input order, each card exactly as one thread would report
// it. Cards a batch finds stored already are not analysed again. A batch
// is looked up once the batch two before it is stored, whatever the
// number of threads, so outcomes never depend on timing. Memory holds
// three batches.
//
// Each commit rewrites, for every well it stores a card of, a page of
// each index led by the well: a batch of 500 cards of 500 wells rewrites
// some 500 pages per index, where 500 cards of 20 wells rewrite 20. So a
// batch that spans many wells may grow (PipelineOptions::grow) until it
// holds kCardsPerWell cards per well, up to kMostCards and twice the
// batch before, as long as the cards come quickly (within kGrowFor of its
// first); the rows stored are the same whatever the batches.
//
// ingest feeds it the records of capture files; any other source of
// cards (an import from another format) hands it IncomingCards the same
// way and gets the same outcomes, lines and counts.
#ifndef TERVOLIN_APPS_CLI_INGEST_PIPELINE_H_
#define TERVOLIN_APPS_CLI_INGEST_PIPELINE_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/card_output.h"
#include "tervolin/card_writer.h"
#include "tervolin/loading.h"
#include "tervolin/jing_param.h"
#include "tervolin/records.h"

namespace tervolin::app {

// One card as it comes in.
struct IncomingCard {
  GTDATA packet{};                // as the terminal sent it (address, time, stroke, rate)
  std::vector<uint16_t> words;    // the terminal's words, decoded on a worker...
  // ...unless the card comes decoded already (held apart: a card is some
  // 8 KB, and most of a capture stored already is never decoded)
  std::unique_ptr<Figure> decoded;
  std::string label;              // names it in messages, e.g. "week.cap record 17"
  // The well, UTF-8, when the source knows it by name (an import: its
  // wells need no device address); empty: the packet's address names it.
  std::string well;
  // It replaces another card stored under its well and time (whole, in
  // its batch's transaction): never taken for one stored already.
  bool replace = false;
  // Set by a source that knows better: the card is not tried and is
  // reported refused with this reason.
  std::string refusal;
};

// What became of one card.
struct CardReport {
  CardLine line;  // result not set
  // Why the card was not even tried (no well for its address, a time that
  // is not real); empty when it was.
  std::string refusal;
  CardStore outcome = CardStore::kFailed;
  bool analysed = false;
  bool tried = false;              // reached the analysis or found stored
  std::vector<std::string> boxes;  // the library's messages about it, in order
  // The surface analysis refused the card (its figures are 0; the
  // library's notice is not among boxes: the command words it).
  bool analysis_refused = false;
  // What the checks of a captured card tell about one that is stored.
  std::vector<std::string> notes;
};

class WorkerPool;

struct PipelineOptions {
  size_t batch = 500;   // cards per transaction; 1: each card commits on its own
  bool grow = false;    // a batch of many wells may hold more (see above)
  size_t threads = 0;   // workers; 0: the machine's cores
  // Once set, no further card is taken from the source; the cards taken
  // are finished and reported.
  const std::atomic<bool>* stop = nullptr;
  // Check each card as a captured one (CheckCapturedCard: a real moment,
  // a stroke and rate a pumping unit has, a well that can exist).
  bool check_cards = false;
  // The command to run again, named when the database cannot be reached.
  std::string command = "ingest";
  // The wells' loading data (WellLoading) for the loading row stored with
  // each pump card; a well without gets the figures its JingCS row gives.
  std::map<std::string, LoadingWell> loading_wells;
};

class IngestPipeline {
 public:
  // well_of: the UTF-8 well name of a device address, "" when none (it is
  // called on the caller's thread only). pump_wells: the wells' parameters
  // for pump cards (ReadWellParameters); a well without is given none.
  // warn: messages about the run rather than a card.
  IngestPipeline(CardWriter* writer, std::function<std::string(uint16_t)> well_of,
                 std::map<std::string, JingParam> pump_wells, PipelineOptions options,
                 std::function<void(const std::string&)> warn);

  // Takes cards from next until it returns false (or stop is set) and
  // calls report for each, in input order. writer null: the database
  // could not be opened, and every card that could be stored fails.
  // Returns the number of cards taken.
  size_t Run(const std::function<bool(IncomingCard*)>& next,
             const std::function<void(const IncomingCard&, CardReport&)>& report);

  // Writers on connections of their own which look batches up (and read
  // the wells' parameters) while the writer stores the batch before, each
  // a share of the batch on a worker; without any the lookups wait for
  // the store. How many are of use: one per worker, at most four.
  size_t finders_wanted() const;
  void set_finders(std::vector<CardWriter*> finders) { finders_ = std::move(finders); }

  // Whether the database was found unreachable (then the cards after
  // that were not tried).
  bool unreachable() const { return unreachable_; }
  // For the run's summary, once Run has returned: "the database was
  // unreachable (why)", why's first line (it says since when and how long
  // the connect waited for a restarting server).
  std::string unreachable_summary() const;
  void Unreachable(const std::string& why) { Unreachable(why, nullptr); }

  struct Item;
  struct Batch;
  class Storer;
  // (well, padded time) of the cards a batch may store.
  using Keys = std::set<std::pair<std::string, std::string>>;

 private:
  // warnings null: shown at once; else kept to be shown with the batch.
  void Unreachable(const std::string& why, std::vector<std::string>* warnings);
  struct PendingFind;
  // What TakeBatch carries from one batch to the next.
  struct Taking {
    std::vector<bool> well_seen;  // by device address, in the batch being taken
    size_t last_size = 0;         // the largest batch taken yet
    size_t taken = 0;             // cards taken in all
  };
  std::unique_ptr<Batch> TakeBatch(const std::function<bool(IncomingCard*)>& next, Taking* taking);
  std::optional<std::map<std::string, JingParam>> ReadWells(const std::vector<Item>& items);
  void StartAnalysis(Batch& batch, WorkerPool& pool,
                     std::optional<std::map<std::string, JingParam>> wells);
  void Name(std::vector<Item>& batch, std::vector<size_t>* which);
  std::shared_ptr<PendingFind> StartFind(const std::vector<Item>& batch,
                                         const std::vector<size_t>& which, WorkerPool& pool);
  Result<std::vector<CardFound>> FinishFind(const std::shared_ptr<PendingFind>& pending,
                                            WorkerPool& pool);
  void Apply(std::vector<Item>& batch, const std::vector<size_t>& asked,
             const Result<std::vector<CardFound>>& found, const Keys& storing_before);
  void Analyse(Item& item, const std::map<std::string, JingParam>* wells);
  void Store(std::vector<Item>& batch, std::vector<std::string>* warnings);
  void NotTried(Item& item);
  void StoreOneByOne(std::vector<Item>& batch, const std::vector<size_t>& which,
                     std::vector<std::string>* warnings);
  CardWriter* finder() const { return finders_.empty() ? writer_ : finders_.front(); }

  CardWriter* writer_;
  std::vector<CardWriter*> finders_;
  std::function<std::string(uint16_t)> well_of_;
  std::map<std::string, JingParam> pump_wells_;
  PipelineOptions options_;
  std::function<void(const std::string&)> warn_;
  std::atomic<bool> unreachable_{false};
  std::string unreachable_why_;  // written once, by who set unreachable_
  // Held while a writer is used, for when the finder is the writer (the
  // wells' read takes it only then, which the lock checker cannot follow).
  std::mutex writer_use_;
};

// Up to count finders for a pipeline whose writer opened these texts:
// fewer (or none) when they cannot be opened.
std::vector<std::unique_ptr<CardWriter>> OpenFinders(std::string_view pdb, std::string_view pdba,
                                                     size_t count);
std::vector<CardWriter*> Pointers(const std::vector<std::unique_ptr<CardWriter>>& writers);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_CLI_INGEST_PIPELINE_H_
