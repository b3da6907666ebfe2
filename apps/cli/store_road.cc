#include "cli/store_road.h"

#include <algorithm>
#include <cstdio>

#include "tervolin/exports.h"
#include "tervolin/pump_card.h"
#include "tervolin/pump_card_store.h"
#include "tervolin/store_batch.h"

namespace tervolin::app {
namespace {

constexpr float kAnalysedMark = 1e-07f;

}  // namespace

struct StoreRoad::Attempt {
  CardLine line;
  CardStore outcome = CardStore::kFailed;
  bool analysed = false;
  std::vector<std::string> boxes;
};

StoreRoad::StoreRoad(const Console& console, OutputFormat format, bool quiet, size_t batch,
                     std::map<std::string, JingParam> params)
    : console_(console), format_(format), quiet_(quiet), batch_(batch), params_(std::move(params)) {}

StoreRoad::~StoreRoad() { FreePacketList(packets_); }

void StoreRoad::Run(std::vector<RoadCard>& cards) {
  size_t width = 4;
  for (const RoadCard& c : cards) width = std::max(width, c.well.size());
  if (!printer_) printer_.emplace(console_.out, format_, width);
  const size_t batch = batch_ == 0 ? 1 : batch_;
  for (size_t start = 0; start < cards.size(); start += batch) {
    RunBatch(&cards[start], std::min(cards.size(), start + batch) - start);
    if (console_.OutputClosed()) break;  // `| head`: what is stored is committed
  }
}

StoreRoad::Attempt StoreRoad::StoreOne(GTDLY* node, RoadCard& c) {
  Attempt a;
  BoxCollector boxes;
  Figure card = *c.card;  // GTCL_DLL completes its own copy
  GTResult result = GTCL_DLL(node, &card);
  a.line = LineOfCard(*result.Card);
  a.analysed = result.Card->llcl > kAnalysedMark;
  a.outcome = LastCardStore().outcome;
  a.boxes = boxes.Take();
  if (a.outcome == CardStore::kStored || a.outcome == CardStore::kAlreadyStored) {
    AddPumpCard(*result.Card, c, &a);
  }
  FreeFigureList(result.Card);
  return a;
}

// The pump card of a stored card, from the card as the tables hold it (so
// that reading it back gives the same), into its line and table PumpCard
// in the same batch. A well without parameters has none.
void StoreRoad::AddPumpCard(const Figure& card, const RoadCard& c, Attempt* a) {
  auto well = params_.find(c.well);
  if (well == params_.end()) return;
  Result<PumpCardInput> input = PumpCardInputFromFigure(card, well->second);
  Result<PumpCardResult> pump =
      input.ok() ? ComputePumpCard(*input) : Result<PumpCardResult>(input.status());
  if (!pump.ok()) {
    a->boxes.push_back("no pump card: " + pump.status().message());
    return;
  }
  a->line.pump = FiguresOf(*pump);
  Status stored = StorePumpCard(PumpCardToRow(*pump, c.well, c.time));
  if (!stored.ok()) {
    a->boxes.push_back("pump card not stored: " + stored.message());
    a->outcome = CardStore::kFailed;
  }
}

void StoreRoad::RunBatch(RoadCard* cards, size_t n) {
  std::vector<GTDATA> raw;
  std::vector<size_t> tried;  // cards with a packet in this batch
  for (size_t i = 0; i < n; ++i) {
    if (!cards[i].refusal.empty()) continue;
    raw.push_back(cards[i].packet);
    tried.push_back(i);
  }
  std::vector<GTDLY*> nodes(n, nullptr);
  if (!raw.empty()) {
    // AddData releases the list it is given and returns one of these.
    packets_ = AddData(static_cast<int>(raw.size()), packets_, raw.data());
    GTDLY* node = packets_;
    for (size_t i : tried) {
      nodes[i] = node;
      if (node != nullptr) node = node->next;
    }
  }

  StoreBatch batch;
  bool batched = false;
  if (!unreachable_ && batch_ > 1 && !tried.empty()) {
    Status begun = batch.Begin();
    batched = begun.ok();
    if (!batched) Unreachable(begun.message());
  }
  std::vector<Attempt> attempts(n);
  for (size_t i : tried) {
    if (unreachable_ || nodes[i] == nullptr) continue;
    attempts[i] = StoreOne(nodes[i], cards[i]);
    if (!batched && attempts[i].outcome == CardStore::kFailed && !Reachable()) break;
  }
  if (batched) {
    Status committed = batch.Commit();
    if (!committed.ok()) {
      console_.Warn("a batch of " + std::to_string(tried.size()) + " cards did not commit (" +
                    committed.message() + "); storing its cards one by one");
      Reachable();
      for (size_t i : tried) {
        attempts[i] = Attempt{};
        if (unreachable_ || nodes[i] == nullptr) continue;
        attempts[i] = StoreOne(nodes[i], cards[i]);
        if (attempts[i].outcome == CardStore::kFailed) Reachable();
      }
    }
  }

  for (size_t i = 0; i < n; ++i) {
    const RoadCard& c = cards[i];
    ++counts_.cards;
    CardLine line;
    if (!c.refusal.empty()) {
      line.well = c.well.empty() ? "?" : c.well;
      line.time = c.time;
      line.result = "refused";
      if (!c.refusal_told) console_.Warn(c.label + ": " + c.refusal + "; not stored");
      ++counts_.refused;
    } else {
      Attempt& a = attempts[i];
      line = std::move(a.line);
      if (line.well.empty()) line.well = c.well, line.time = c.time;  // not tried
      const std::string name = c.well + " " + c.time;
      for (const std::string& box : a.boxes) console_.Warn(name + " (" + c.label + "): " + box);
      if (a.analysed) ++counts_.analysed;
      switch (a.outcome) {
        case CardStore::kStored:
          line.result = "stored";
          ++counts_.stored;
          break;
        case CardStore::kAlreadyStored:
          line.result = "already stored";
          ++counts_.already;
          break;
        case CardStore::kSkipped:
        case CardStore::kRefused:
          line.result = "refused";
          ++counts_.refused;
          break;
        case CardStore::kFailed:
          line.result = "failed";
          ++counts_.failed;
          break;
      }
      if (a.outcome == CardStore::kStored && !a.analysed) {
        console_.Warn(name +
                      ": not analysed (are the well's parameters in JingCS?); stored without "
                      "figures, `tervolin reanalyze` analyses it later");
      }
    }
    if (!quiet_) printer_->Print(line);
  }
}

bool StoreRoad::Reachable() {
  if (unreachable_) return false;
  StoreBatch probe;
  Status begun = probe.Begin();
  if (begun.ok()) {
    probe.Rollback();
    return true;
  }
  Unreachable(begun.message());
  return false;
}

void StoreRoad::Unreachable(const std::string& why) {
  if (unreachable_) return;
  unreachable_ = true;
  console_.Warn("the database cannot be reached (" + why +
                "); the cards not stored yet are not tried and count as failed: run the same "
                "import again when it is back");
}

void StoreRoad::Finish(const std::vector<std::string>& extra_clauses,
                       const nlohmann::json& extra_keys) {
  if (!printer_) printer_.emplace(console_.out, format_, 4);
  char text[256];
  std::snprintf(text, sizeof text,
                "%zu cards: analysed %zu, stored %zu, already stored %zu, refused %zu, failed %zu",
                counts_.cards, counts_.analysed, counts_.stored, counts_.already, counts_.refused,
                counts_.failed);
  std::string line = text;
  for (const std::string& clause : extra_clauses) line += "; " + clause;
  nlohmann::json counts = {{"cards", counts_.cards},     {"analysed", counts_.analysed},
                           {"stored", counts_.stored},   {"already_stored", counts_.already},
                           {"refused", counts_.refused}, {"failed", counts_.failed}};
  for (const auto& [key, value] : extra_keys.items()) counts[key] = value;
  if (format_ == OutputFormat::kJson && !quiet_) {
    printer_->Finish({{"counts", counts}});
  } else if (format_ == OutputFormat::kCsv && !quiet_) {
    console_.err << line << "\n";
  } else {
    console_.out << line << "\n";
  }
}

}  // namespace tervolin::app
