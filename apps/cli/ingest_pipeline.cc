// IngestPipeline: batch k+1 is read, looked up and analysed on the
// workers while the store thread stores batch k; each batch is reported,
// on the caller's thread, once stored.
#include "cli/ingest_pipeline.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <thread>

#include "cli/card_checks.h"
#include "cli/ingest_batch.h"
#include "cli/ingest_storer.h"
#include "field/address_text.h"
#include "field/pump_rows.h"
#include "tervolin/card_rules.h"
#include "tervolin/card_time.h"
#include "tervolin/gbk.h"
#include "tervolin/loading_data.h"
#include "tervolin/pump_card.h"
#include "tervolin/reanalysis.h"
#include "cli/worker_pool.h"

namespace tervolin::app {
namespace {

// How far a batch of many wells grows (ingest_pipeline.h).
constexpr size_t kCardsPerWell = 8;
constexpr size_t kMostCards = 5000;
constexpr auto kGrowFor = std::chrono::seconds(1);

}  // namespace

IngestPipeline::IngestPipeline(CardWriter* writer, std::function<std::string(uint16_t)> well_of,
                               std::map<std::string, JingParam> pump_wells,
                               PipelineOptions options,
                               std::function<void(const std::string&)> warn)
    : writer_(writer),
      well_of_(std::move(well_of)),
      pump_wells_(std::move(pump_wells)),
      options_(options),
      warn_(std::move(warn)) {
  // With a batch of 0 the filling loop in Run would take no card, and Run reads an empty batch as
  // the end of the input.
  if (options_.batch == 0) options_.batch = 1;
  // hardware_concurrency may return 0 when the number is not known; the pool still gets one worker
  // then.
  if (options_.threads == 0) options_.threads = std::max(1u, std::thread::hardware_concurrency());
}

void IngestPipeline::Unreachable(const std::string& why, std::vector<std::string>* warnings) {
  if (unreachable_.exchange(true)) return;
  unreachable_why_ = why.substr(0, why.find('\n'));
  std::string text = "the database cannot be reached (" + why +
                     "); the cards not stored yet are not tried and count as failed: run the same " +
                     options_.command + " again when it is back";
  if (warnings != nullptr) {
    warnings->push_back(std::move(text));
  } else {
    warn_(text);
  }
}

std::string IngestPipeline::unreachable_summary() const {
  return "the database was unreachable (" + unreachable_why_ +
         "), the cards after that count as failed";
}

// Takes the next batch from next: options_.batch cards, or more where a
// batch of many wells may grow (see the header).
std::unique_ptr<IngestPipeline::Batch> IngestPipeline::TakeBatch(
    const std::function<bool(IncomingCard*)>& next, Taking* taking) {
  auto batch = std::make_unique<Batch>();
  batch->items.reserve(options_.batch);
  taking->well_seen.assign(size_t{1} << 16, false);
  size_t wells = 0;
  const auto started = std::chrono::steady_clock::now();
  for (;;) {
    const size_t n = batch->items.size();
    if (n >= options_.batch) {
      // Each batch at most twice the one before, so that the first is
      // stored while the next are read and analysed (the pipeline fills
      // as fast as with fixed batches).
      if (!options_.grow || n >= std::min(kMostCards, 2 * taking->last_size) ||
          n >= kCardsPerWell * wells) {
        break;
      }
      if (n % 64 == 0 && std::chrono::steady_clock::now() - started > kGrowFor) break;
    }
    if (options_.stop != nullptr && options_.stop->load()) break;
    Item item;
    if (!next(&item.in)) break;
    if (!taking->well_seen[item.in.packet.Addr]) {
      taking->well_seen[item.in.packet.Addr] = true;
      ++wells;
    }
    batch->items.push_back(std::move(item));
  }
  taking->taken += batch->items.size();
  taking->last_size = std::max(taking->last_size, batch->items.size());
  Name(batch->items, &batch->asked);
  return batch;
}

// The parameters of the wells of the batch's cards to analyse, read once
// each; nullopt when they could not be read.
std::optional<std::map<std::string, JingParam>> IngestPipeline::ReadWells(
    const std::vector<Item>& items) {
  std::unique_lock<std::mutex> use(writer_use_, std::defer_lock);
  if (finders_.empty()) use.lock();
  std::vector<std::string> names;
  for (const Item& item : items) {
    // The writer's names are GBK, as a card's ID.
    if (item.report.refusal.empty() && !item.found) names.push_back(Utf8ToGbk(item.well));
  }
  if (writer_ == nullptr || unreachable_ || names.empty()) return std::nullopt;
  Result<std::map<std::string, JingParam>> read = finder()->WellParameters(names);
  if (read.ok()) return std::move(*read);
  if (read.status().code() == ErrorCode::kUnavailable) Unreachable(read.status().message());
  return std::nullopt;
}

// The analysis of the batch on the workers, while the one before is stored.
void IngestPipeline::StartAnalysis(Batch& batch, WorkerPool& pool,
                                   std::optional<std::map<std::string, JingParam>> wells) {
  if (unreachable_) return;
  auto shared = std::make_shared<std::optional<std::map<std::string, JingParam>>>(std::move(wells));
  std::vector<Item>* list = &batch.items;
  batch.job = pool.Start(list->size(), [this, list, shared](size_t i) {
    Analyse((*list)[i], *shared ? &**shared : nullptr);
  });
}

size_t IngestPipeline::Run(const std::function<bool(IncomingCard*)>& next,
                           const std::function<void(const IncomingCard&, CardReport&)>& report) {
  WorkerPool pool(options_.threads);
  Storer storer(pool, [this](Batch& batch) {
    std::lock_guard<std::mutex> use(writer_use_);
    Store(batch.items, &batch.warnings);
  });
  const auto report_batch = [&](Batch& done) {
    for (const std::string& w : done.warnings) warn_(w);
    for (Item& item : done.items) report(item.in, item.report);
  };
  Taking taking;
  taking.last_size = options_.batch / 2;
  Keys storing_before;  // of the batch before, which may be storing meanwhile
  std::unique_ptr<Batch> ahead = TakeBatch(next, &taking);
  while (!ahead->items.empty()) {
    // The batch two before is stored: what it stored is found.
    storer.Settle(1, report_batch);
    std::unique_ptr<Batch> batch = std::move(ahead);
    std::vector<Item>& items = batch->items;
    std::shared_ptr<PendingFind> finding = StartFind(items, batch->asked, pool);
    // The next batch is read while this one is looked up.
    ahead = TakeBatch(next, &taking);
    Result<std::vector<CardFound>> found = FinishFind(finding, pool);
    Apply(items, batch->asked, found, storing_before);
    std::optional<std::map<std::string, JingParam>> wells = ReadWells(items);
    storing_before.clear();
    for (const Item& item : items) {
      if (item.report.refusal.empty() && !item.found) storing_before.emplace(item.well, item.time);
    }
    StartAnalysis(*batch, pool, std::move(wells));
    storer.Push(std::move(batch));
  }
  storer.Settle(0, report_batch);
  storer.Stop();
  return taking.taken;
}

size_t IngestPipeline::finders_wanted() const {
  constexpr size_t kMostFinders = 4;
  return std::min(kMostFinders, options_.threads);
}

struct IngestPipeline::PendingFind {
  struct Shares {
    std::vector<std::vector<CardKey>> asked;  // a share per finder
    std::vector<std::optional<Result<std::vector<CardFound>>>> answers;
  };
  // Held by the job's steps too, so it outlives a caller that unwinds.
  std::shared_ptr<Shares> shares = std::make_shared<Shares>();
  std::shared_ptr<WorkerPool::Job> job;
};

// Each finder looks up a share of the keys on a worker (without finders
// the writer looks them all up); a key's answer does not depend on the
// others asked with it.
std::shared_ptr<IngestPipeline::PendingFind> IngestPipeline::StartFind(
    const std::vector<Item>& batch, const std::vector<size_t>& which, WorkerPool& pool) {
  if (writer_ == nullptr || unreachable_ || which.empty()) return nullptr;
  constexpr size_t kFewestKeysEach = 64;
  const size_t shares = std::max<size_t>(
      1, std::min(finders_.size(), (which.size() + kFewestKeysEach - 1) / kFewestKeysEach));
  const size_t each = (which.size() + shares - 1) / shares;
  auto pending = std::make_shared<PendingFind>();
  std::shared_ptr<PendingFind::Shares> p = pending->shares;
  p->asked.resize(shares);
  p->answers.resize(shares);
  for (size_t k = 0; k < which.size(); ++k) {
    const Item& item = batch[which[k]];
    p->asked[k / each].push_back({item.well, item.in.packet});
  }
  pending->job = pool.Start(shares, [this, p](size_t s) {
    if (finders_.empty()) {
      std::lock_guard<std::mutex> use(writer_use_);
      p->answers[s] = writer_->Find(p->asked[s]);
    } else {
      p->answers[s] = finders_[s]->Find(p->asked[s]);
    }
  });
  return pending;
}

Result<std::vector<CardFound>> IngestPipeline::FinishFind(
    const std::shared_ptr<PendingFind>& pending, WorkerPool& pool) {
  if (!pending) return Status::NotFound("not looked up");
  pool.Wait(pending->job);
  std::vector<CardFound> found;
  for (size_t s = 0; s < pending->shares->answers.size(); ++s) {
    Result<std::vector<CardFound>>& answer = *pending->shares->answers[s];
    if (!answer.ok()) {
      if (answer.status().code() == ErrorCode::kUnavailable) {
        Unreachable(answer.status().message());
      }
      return answer.status();
    }
    for (CardFound& f : *answer) found.push_back(std::move(f));
  }
  return found;
}

// Names and refusals, on the caller's thread; which: the items to look up.
void IngestPipeline::Name(std::vector<Item>& batch, std::vector<size_t>* which) {
  const std::time_t now = std::time(nullptr);
  for (size_t i = 0; i < batch.size(); ++i) {
    Item& item = batch[i];
    item.well = !item.in.well.empty() ? item.in.well : well_of_(item.in.packet.Addr);
    item.time = PaddedTimeText(item.in.packet);
    if (!item.in.refusal.empty()) {
      item.report.refusal = item.in.refusal;
    } else if (item.well.empty()) {
      item.report.refusal = "no well has the device address " +
                            FormatAddress(item.in.packet.Addr) + " in GT.cfg";
    } else if (options_.check_cards) {
      const auto well = pump_wells_.find(item.well);
      CardCheck check = CheckCapturedCard(
          item.in.packet, well == pump_wells_.end() ? nullptr : &well->second, now);
      item.report.refusal = std::move(check.refusal);
      item.report.notes = std::move(check.notes);
    } else if (!TimeInRange(item.in.packet)) {
      item.report.refusal = "the test time " + item.time + " is not a real time";
    }
    if (item.report.refusal.empty()) {
      which->push_back(i);
    } else {
      item.report.line.well = item.well.empty() ? "?" : item.well;
      item.report.line.time = item.time;
    }
  }
}

// What the lookup found, on the caller's thread: those cards are not
// analysed again.
void IngestPipeline::Apply(std::vector<Item>& batch, const std::vector<size_t>& asked,
                           const Result<std::vector<CardFound>>& found,
                           const Keys& storing_before) {
  // Not knowing costs only the analysis; the store looks again.
  if (!found.ok()) return;
  for (size_t k = 0; k < asked.size(); ++k) {
    Item& item = batch[asked[k]];
    const CardFound& f = (*found)[k];
    // Whether the batch before has stored it yet depends on timing: such
    // a card is analysed and its store finds it, as if looked up before.
    if (storing_before.count({item.well, item.time}) > 0) continue;
    item.none_stored = f.none;
    if (item.in.replace) continue;  // the stored one is another card
    // A card whose pump card is missing is computed again to add it.
    const bool pump_wanted = pump_wells_.count(item.well) > 0;
    if (!f.card || (pump_wanted && !f.pump)) continue;
    item.found = true;
    CardReport& r = item.report;
    r.tried = true;
    r.outcome = CardStore::kAlreadyStored;
    r.line.well = item.well;
    r.line.time = item.time;
    r.line.stroke = static_cast<float>(item.in.packet.Stroke100 / 100.0);
    r.line.rate = static_cast<float>(item.in.packet.Rate100 / 100.0);
    r.line.theoretical = f.theoretical;
    r.line.production = f.production;
    r.line.efficiency = PumpEfficiency(f.theoretical, f.production);
    r.analysed = f.theoretical > kAnalysedMark;
    r.line.max_load_kn = f.max_load / 100.0;
    r.line.min_load_kn = f.min_load / 100.0;
    if (f.pump && pump_wanted) {
      PumpFigures p;
      p.fillage = f.fillage.value_or(0);
      p.condition = f.condition;
      p.confidence = f.confidence;
      p.gross_stroke_m = f.gross_stroke_m;
      p.net_stroke_m = f.net_stroke_m;
      p.fluid_load_kn = f.fluid_load_kn;
      p.displacement_m3_per_day = f.displacement_m3_per_day;
      r.line.pump = p;
    }
  }
}

// On a worker: decode, complete and analyse as GTCL_DLL does, and the
// pump card as the ingest computes it.
void IngestPipeline::Analyse(Item& item, const std::map<std::string, JingParam>* wells) {
  if (!item.report.refusal.empty() || item.found) return;
  item.report.tried = true;
  item.out = std::make_unique<CardToWrite>();
  item.out->packet = item.in.packet;
  item.out->replace = item.in.replace;
  item.out->none_stored = item.none_stored;
  Figure& card = item.out->card;
  if (item.in.decoded) {
    card = *item.in.decoded;
  } else {
    card = DecodeCardWords(item.in.words.data(), static_cast<int>(item.in.words.size()));
  }
  if (options_.check_cards) {
    // A record that is no card (one word, a saturated load cell) is
    // refused with the reason, never stored as analysed.
    if (std::string why = CardShapeProblem(card); !why.empty()) {
      item.report.refusal = std::move(why);
      item.report.line.well = item.well;
      item.report.line.time = item.time;
      item.out.reset();
      return;
    }
  }
  // The card's ID and the writer's well names are GBK.
  const std::string card_id = Utf8ToGbk(item.well);
  const JingParam* well = nullptr;
  if (wells != nullptr) {
    const auto at = wells->find(card_id);
    static const JingParam kNone{};
    well = at != wells->end() ? &at->second : &kNone;
  }
  PreparedCard prepared = PrepareCard(item.in.packet, card_id, well, &card);
  if (prepared.analysis_refused && !prepared.messages.empty()) {
    prepared.messages.erase(prepared.messages.begin());
    item.report.analysis_refused = true;
  }
  item.report.boxes = std::move(prepared.messages);
  item.no_parameters = prepared.no_parameters;
  item.report.line = LineOfCard(card);
  item.report.analysed = IsAnalysed(card);
  if (prepared.refused || prepared.no_parameters) return;
  const auto params = pump_wells_.find(item.well);
  if (params == pump_wells_.end()) {
    CardWriter::Encode(item.out.get());
    return;
  }
  // From the card as stored: a later reading of it gets this pump card.
  Result<PumpCardInput> input = PumpCardInputFromFigure(CardAsStored(card), params->second);
  Result<PumpCardResult> pump =
      input.ok() ? ComputePumpCard(*input) : Result<PumpCardResult>(input.status());
  if (!pump.ok()) {
    item.pump_boxes.push_back("no pump card: " + pump.status().message());
    CardWriter::Encode(item.out.get());
    return;
  }
  item.pump = FiguresOf(*pump);
  item.out->pump = PumpCardToRow(*pump, item.well, item.time);
  const auto loading_well = options_.loading_wells.find(item.well);
  item.out->loading = StoredCardLoading(
      *input, *pump, loading_well == options_.loading_wells.end() ? nullptr : &loading_well->second,
      item.well, item.time);
  CardWriter::Encode(item.out.get());
}

// A card the database could not be asked about: failed, with no figures.
void IngestPipeline::NotTried(Item& item) {
  // The notes come from the checks in Prepare and stay true without a database, so they are kept.
  // Everything else, including figures already analysed, returns to its defaults.
  std::vector<std::string> notes = std::move(item.report.notes);
  item.report = CardReport{};
  item.report.notes = std::move(notes);
  item.report.outcome = CardStore::kFailed;
  item.pump_boxes.clear();
  item.pump.reset();
}

void IngestPipeline::Store(std::vector<Item>& batch, std::vector<std::string>* warnings) {
  std::vector<size_t> to_write;
  for (size_t i = 0; i < batch.size(); ++i) {
    Item& item = batch[i];
    if (!item.report.refusal.empty() || item.found) continue;
    if (unreachable_ || writer_ == nullptr || !item.report.tried) {
      NotTried(item);
      continue;
    }
    if (item.no_parameters) {
      item.report.outcome = CardStore::kFailed;
      continue;
    }
    to_write.push_back(i);
  }
  if (!to_write.empty() && options_.batch > 1) {
    std::vector<const CardToWrite*> cards;
    for (size_t i : to_write) cards.push_back(batch[i].out.get());
    Result<std::vector<CardWritten>> written = writer_->WriteBatch(cards);
    if (written.ok()) {
      for (size_t k = 0; k < to_write.size(); ++k) {
        batch[to_write[k]].report.outcome = (*written)[k].outcome;
      }
    } else if (written.status().code() == ErrorCode::kUnavailable) {
      Unreachable(written.status().message(), warnings);
      for (size_t i : to_write) NotTried(batch[i]);
    } else if (written.status().code() == ErrorCode::kBusy) {
      // A lock held past two busy time-outs: these cards fail, the next
      // batch tries again.
      warnings->push_back("a batch of " + std::to_string(to_write.size()) +
                          " cards could not begin (" + written.status().message() +
                          "); they count as failed, the next batch tries again");
      for (size_t i : to_write) {
        batch[i].report.outcome = CardStore::kFailed;
        batch[i].report.boxes.push_back("the database stayed locked: " +
                                        written.status().message());
      }
    } else {
      warnings->push_back("a batch of " + std::to_string(to_write.size()) +
                          " cards did not commit (" + written.status().message() +
                          "); storing its cards one by one");
      StoreOneByOne(batch, to_write, warnings);
    }
  } else if (!to_write.empty()) {
    StoreOneByOne(batch, to_write, warnings);
  }
  for (Item& item : batch) {
    if (!item.report.refusal.empty() || item.found) continue;
    const CardStore o = item.report.outcome;
    if (o == CardStore::kStored || o == CardStore::kAlreadyStored) {
      for (std::string& box : item.pump_boxes) item.report.boxes.push_back(std::move(box));
      item.report.line.pump = item.pump;
    }
    if (item.report.line.well.empty()) {
      item.report.line.well = item.well;
      item.report.line.time = item.time;
    }
  }
}

void IngestPipeline::StoreOneByOne(std::vector<Item>& batch, const std::vector<size_t>& which,
                                   std::vector<std::string>* warnings) {
  for (size_t i : which) {
    Item& item = batch[i];
    if (unreachable_) {
      NotTried(item);
      continue;
    }
    CardWritten w = writer_->WriteOne(*item.out);
    item.report.outcome = w.outcome;
    for (std::string& m : w.messages) item.report.boxes.push_back(std::move(m));
    if (w.outcome == CardStore::kFailed && w.error == ErrorCode::kUnavailable) {
      Unreachable("cannot connect to the database", warnings);
    }
  }
}

std::vector<std::unique_ptr<CardWriter>> OpenFinders(std::string_view pdb, std::string_view pdba,
                                                     size_t count) {
  CardWriter::Options options;
  options.add_missing = false;  // the writer has made what was missing
  std::vector<std::unique_ptr<CardWriter>> out;
  while (out.size() < count) {
    Result<std::unique_ptr<CardWriter>> opened = CardWriter::Open(pdb, pdba, options);
    if (!opened.ok()) break;
    out.push_back(std::move(*opened));
  }
  return out;
}

std::vector<CardWriter*> Pointers(const std::vector<std::unique_ptr<CardWriter>>& writers) {
  std::vector<CardWriter*> out;
  for (const auto& w : writers) out.push_back(w.get());
  return out;
}

}  // namespace tervolin::app
