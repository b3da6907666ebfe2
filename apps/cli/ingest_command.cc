// tervolin ingest: every captured card along the road a host takes it
// (AddData, ZipdataCode, GTCL_DLL), counted by what the library says became
// of it (LastCardStore), in batches of one transaction each (StoreBatch):
// a card counts as stored once its batch has committed.
#include <cstdio>
#include <map>

#include "cli/capture.h"
#include "cli/card_checks.h"
#include "cli/card_output.h"
#include "cli/commands.h"
#include "field/address_text.h"
#include "field/folder_settings.h"
#include "field/well_params.h"
#include "field/whole_file.h"
#include "tervolin/exports.h"
#include "tervolin/gbk.h"
#include "tervolin/pump_card.h"
#include "tervolin/pump_card_store.h"
#include "tervolin/store_batch.h"

namespace tervolin::app {
namespace {

constexpr float kAnalysedMark = 1e-07f;

struct Pending {
  CaptureRecord record;
  std::string label;  // "FILE record N"
  std::string well;   // UTF-8; empty when the address names no well
  std::string time;   // padded test time
};

struct Counts {
  size_t cards = 0, analysed = 0, stored = 0, already = 0, refused = 0, failed = 0, damaged = 0;
};

std::string PaddedTime(const GTDATA& p) {
  char text[40];
  std::snprintf(text, sizeof text, "20%02u-%02u-%02u %02u:%02u:%02u", unsigned{p.Year},
                unsigned{p.Month}, unsigned{p.Day}, unsigned{p.Hour}, unsigned{p.Minute},
                unsigned{p.Second});
  return text;
}

class Ingest {
 public:
  Ingest(const Console& console, const IngestOptions& options)
      : console_(console), options_(options) {}

  int Run() {
    std::vector<Pending> all;
    bool file_missing = false;
    for (const std::string& file : options_.files) {
      Result<std::string> bytes = ReadWholeFile(file);
      if (!bytes.ok()) {
        console_.Fail(bytes.status());
        file_missing = true;
        continue;
      }
      CaptureContents contents = ParseCapture(*bytes);
      for (const CaptureProblem& problem : contents.problems) {
        console_.Warn(file + ": " + DescribePosition(problem) + ": " + problem.reason +
                      "; skipped");
        ++counts_.damaged;
      }
      for (size_t i = 0; i < contents.records.size(); ++i) {
        Pending p;
        p.record = std::move(contents.records[i]);
        p.label = file + " record " + std::to_string(i + 1);
        all.push_back(std::move(p));
      }
    }
    if (all.empty() && file_missing) return kExitFailed;

    Result<FolderSettings> settings = ReadFolderSettings();
    if (!settings.ok()) return console_.Fail(settings.status());
    ReadGTP();
    // The wells' parameters for their pump cards, read once.
    if (Result<std::unique_ptr<Database>> db = OpenFolderDatabase(); db.ok()) {
      if (auto params = ReadWellParameters(**db); params.ok()) params_ = std::move(*params);
    }
    size_t width = 4;
    for (Pending& p : all) {
      const CString name = ReadJinghao(p.record.packet.Addr);
      if (name != " ") p.well = GbkToUtf8(name.str());
      p.time = PaddedTime(p.record.packet);
      width = std::max(width, p.well.size());
    }

    printer_.emplace(console_.out, options_.format, width);
    {
      // Not between card lines on the same terminal.
      Progress progress(console_, all.size(), options_.quiet || !console_.out_is_terminal);
      progress_ = &progress;
      BoxCollector boxes;
      const size_t batch = options_.batch == 0 ? 1 : options_.batch;
      for (size_t start = 0; start < all.size(); start += batch) {
        RunBatch(&all[start], std::min(all.size(), start + batch) - start, boxes);
        if (console_.OutputClosed()) break;  // `| head`: what is stored is committed
      }
      progress_ = nullptr;
    }
    FreePacketList(packets_);
    packets_ = nullptr;
    if (console_.closed_by_reader) return kExitFailed;  // not every card was tried
    return Finish(file_missing);
  }

 private:
  // One card through the exports, as a host takes it.
  struct Attempt {
    CardLine line;
    CardStore outcome = CardStore::kFailed;
    bool analysed = false;
    std::vector<std::string> boxes;
  };

  Attempt StoreOne(GTDLY* node, Pending& p, BoxCollector& boxes) {
    Attempt a;
    boxes.Take();
    Figure* card = ZipdataCode(p.record.words.data(), static_cast<int>(p.record.words.size()));
    GTResult result = GTCL_DLL(node, card);
    a.line = LineOfCard(*result.Card);
    a.analysed = result.Card->llcl > kAnalysedMark;
    a.outcome = LastCardStore().outcome;
    a.boxes = boxes.Take();
    if (a.outcome == CardStore::kStored || a.outcome == CardStore::kAlreadyStored) {
      AddPumpCard(*result.Card, p, &a);
    }
    FreeFigureList(result.Card);
    FreeFigure(card);
    return a;
  }

  // The pump card of a stored card, into its line and table PumpCard (in
  // the same batch). A well without parameters has none.
  void AddPumpCard(const Figure& card, const Pending& p, Attempt* a) {
    auto well = params_.find(p.well);
    if (well == params_.end()) return;
    Result<PumpCardInput> input = PumpCardInputFromFigure(card, well->second);
    Result<PumpCardResult> pump =
        input.ok() ? ComputePumpCard(*input) : Result<PumpCardResult>(input.status());
    if (!pump.ok()) {
      a->boxes.push_back("no pump card: " + pump.status().message());
      return;
    }
    a->line.pump = FiguresOf(*pump);
    Status stored = StorePumpCard(PumpCardToRow(*pump, p.well, p.time));
    if (!stored.ok()) {
      a->boxes.push_back("pump card not stored: " + stored.message());
      a->outcome = CardStore::kFailed;
    }
  }

  // The cards of one batch: stored in one transaction when the batch
  // opens, each on its own otherwise; a batch that does not commit is
  // stored again card by card, so one bad card costs only itself.
  void RunBatch(Pending* cards, size_t n, BoxCollector& boxes) {
    std::vector<std::string> refusal(n);
    for (size_t i = 0; i < n; ++i) {
      const Pending& p = cards[i];
      if (p.well.empty()) {
        refusal[i] =
            "no well has the device address " + FormatAddress(p.record.packet.Addr) + " in GT.cfg";
      } else {
        const auto well = params_.find(p.well);
        CardCheck check = CheckCapturedCard(
            p.record.packet, well == params_.end() ? nullptr : &well->second, std::time(nullptr));
        refusal[i] = std::move(check.refusal);
        for (const std::string& note : check.notes) {
          console_.Warn(p.label + " (" + p.time + "): " + note);
        }
      }
    }
    std::vector<GTDATA> raw(n);
    for (size_t i = 0; i < n; ++i) raw[i] = cards[i].record.packet;
    packets_ = AddData(static_cast<int>(n), packets_, raw.data());
    std::vector<GTDLY*> nodes;
    for (GTDLY* node = packets_; node != nullptr; node = node->next) nodes.push_back(node);

    StoreBatch batch;
    bool batched = false;
    if (!unreachable_ && options_.batch > 1) {
      Status begun = batch.Begin();
      batched = begun.ok();
      // Begin waits out a database that is starting; one that still cannot
      // be reached would cost every card its own wait.
      if (!batched) Unreachable(begun.message());
    }
    std::vector<Attempt> attempts(n);
    for (size_t i = 0; i < n; ++i) {
      progress_->Update(++done_);
      if (!refusal[i].empty()) continue;
      if (unreachable_) {
        attempts[i].outcome = CardStore::kFailed;
        continue;
      }
      attempts[i] = StoreOne(nodes[i], cards[i], boxes);
      if (!batched && attempts[i].outcome == CardStore::kFailed && !Reachable()) break;
    }
    if (batched) {
      Status committed = batch.Commit();
      if (!committed.ok()) {
        console_.Warn("a batch of " + std::to_string(n) + " cards did not commit (" +
                      committed.message() + "); storing its cards one by one");
        Reachable();
        for (size_t i = 0; i < n; ++i) {
          if (!refusal[i].empty()) continue;
          if (unreachable_) {
            attempts[i] = Attempt{};
            attempts[i].outcome = CardStore::kFailed;
            continue;
          }
          attempts[i] = StoreOne(nodes[i], cards[i], boxes);
          if (attempts[i].outcome == CardStore::kFailed) Reachable();
        }
      }
    }

    for (size_t i = 0; i < n; ++i) {
      const Pending& p = cards[i];
      ++counts_.cards;
      CardLine line;
      if (!refusal[i].empty()) {
        line.well = p.well.empty() ? "?" : p.well;
        line.time = p.time;
        line.result = "refused";
        console_.Warn(p.label + ": " + refusal[i] + "; not stored");
        ++counts_.refused;
      } else {
        Attempt& a = attempts[i];
        line = std::move(a.line);
        if (line.well.empty()) line.well = p.well, line.time = p.time;  // not tried
        const std::string name = p.well + " " + p.time;
        for (const std::string& box : a.boxes) console_.Warn(name + " (" + p.label + "): " + box);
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
        const bool kept = a.outcome == CardStore::kStored;
        if (kept && !a.analysed && HasMotion(p.record.packet)) {
          console_.Warn(name +
                        ": not analysed (are the well's parameters in JingCS?); stored "
                        "without figures, `tervolin reanalyze` analyses it later");
        }
      }
      if (!options_.quiet) printer_->Print(line);
    }
  }

  // Whether the database can be reached (an empty batch begun and rolled
  // back); when it cannot, the cards not yet tried are not tried.
  bool Reachable() {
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

  void Unreachable(const std::string& why) {
    if (unreachable_) return;
    unreachable_ = true;
    console_.Warn("the database cannot be reached (" + why +
                  "); the cards not stored yet are not tried and count as failed: run the same "
                  "ingest again when it is back");
  }

  int Finish(bool file_missing) {
    nlohmann::json summary = {{"cards", counts_.cards},
                              {"analysed", counts_.analysed},
                              {"stored", counts_.stored},
                              {"already_stored", counts_.already},
                              {"refused", counts_.refused},
                              {"failed", counts_.failed},
                              {"damaged_records", counts_.damaged}};
    char text[256];
    std::snprintf(text, sizeof text,
                  "%zu cards: analysed %zu, stored %zu, already stored %zu, refused %zu, failed "
                  "%zu",
                  counts_.cards, counts_.analysed, counts_.stored, counts_.already, counts_.refused,
                  counts_.failed);
    std::string line = text;
    if (counts_.damaged > 0)
      line += "; " + std::to_string(counts_.damaged) + " damaged records skipped";
    if (options_.format == OutputFormat::kJson && !options_.quiet) {
      nlohmann::json counts = summary;
      printer_->Finish({{"counts", counts}});
    } else if (options_.format == OutputFormat::kCsv && !options_.quiet) {
      console_.err << line << "\n";
    } else {
      console_.out << line << "\n";
    }
    const bool all_done =
        !file_missing && counts_.refused == 0 && counts_.failed == 0 && counts_.damaged == 0;
    return all_done ? kExitOk : kExitFailed;
  }

  const Console& console_;
  const IngestOptions& options_;
  Counts counts_;
  std::map<std::string, JingParam> params_;  // by well name
  size_t done_ = 0;                          // cards tried, for the progress line
  bool unreachable_ = false;                 // stop trying: every card would wait out the time-out
  std::optional<CardPrinter> printer_;
  GTDLY* packets_ = nullptr;
  Progress* progress_ = nullptr;  // while the cards run
};

}  // namespace

int RunIngest(const Console& console, const IngestOptions& options) {
  return Ingest(console, options).Run();
}

}  // namespace tervolin::app
