// tervolin ingest: every captured card along the road a host takes it
// (AddData, ZipdataCode, GTCL_DLL), counted by what became of it. Whether a
// card was stored is asked of the database before and after, not guessed.
#include <cstdio>
#include <map>
#include <set>

#include "capture.h"
#include "card_output.h"
#include "commands.h"
#include "folder.h"
#include "statements.h"
#include "stored_check.h"
#include "tervolin/database.h"
#include "tervolin/exports.h"
#include "tervolin/gbk.h"

namespace tervolin::app {
namespace {

// The analysis's own message: the card is still stored, with figures.
constexpr char kCardRefusedByAnalysis[] = "功图参数有误，请重新获得";
// A fresh card whose llcl is not above this after GTCL_DLL counts as not analysed.
constexpr float kAnalysedMark = 1e-07f;

// Filled in two steps: record and label while the files are read, well and key once the device
// addresses can be looked up.
struct Pending {
  CaptureRecord record;
  std::string label;  // "FILE record N"
  std::string well;   // UTF-8; empty when the address names no well
  CardKey key;        // well and test time
};

// Every card ends in exactly one of stored, already, refused and failed. analysed is counted apart
// from these, and damaged counts pieces of a capture that never became a card.
struct Counts {
  size_t cards = 0, analysed = 0, stored = 0, already = 0, refused = 0, failed = 0, damaged = 0;
};

// The packet holds a two-digit year: 24, 3, 5, 7, 8, 9 becomes "2024-03-05 07:08:09".
std::string PaddedTime(const GTDATA& p) {
  char text[40];
  std::snprintf(text, sizeof text, "20%02u-%02u-%02u %02u:%02u:%02u", unsigned{p.Year},
                unsigned{p.Month}, unsigned{p.Day}, unsigned{p.Hour}, unsigned{p.Minute},
                unsigned{p.Second});
  return text;
}

// The same time without leading zeros after the year, "2024-3-5 7:8:9"; the card's key carries
// both spellings.
std::string PlainTime(const GTDATA& p) {
  char text[40];
  std::snprintf(text, sizeof text, "20%02u-%u-%u %u:%u:%u", unsigned{p.Year}, unsigned{p.Month},
                unsigned{p.Day}, unsigned{p.Hour}, unsigned{p.Minute}, unsigned{p.Second});
  return text;
}

// A year up to 99 also keeps the year in both time texts at four digits.
bool TimeInRange(const GTDATA& p) {
  return p.Year <= 99 && p.Month <= 12 && p.Day <= 31 && p.Hour <= 23 && p.Minute <= 59 &&
         p.Second <= 59;
}

// One run of the command. Run reads all the files and names the wells, RunBatch stores the cards a
// batch at a time and settles what became of each, and Finish reports the counts and picks the
// exit code. The console and the options are held by reference and must outlive the object.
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
        // The other files are still taken in, but the exit code will be a failure.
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
    // Files that were read but held no cards go on to a summary of zeros; only a missing file with
    // nothing else to do stops here.
    if (all.empty() && file_missing) return kExitFailed;

    Result<FolderSettings> settings = ReadFolderSettings();
    if (!settings.ok()) return console_.Fail(settings.status());
    ReadGTP();
    size_t width = 4;
    for (Pending& p : all) {
      const CString name = ReadJinghao(p.record.packet.Addr);
      // A single blank is the answer for an address without a well. The name then stays empty,
      // which RunBatch takes as a reason to refuse the card.
      if (name != " ") p.well = GbkToUtf8(name.str());
      p.key = {p.well, PaddedTime(p.record.packet), PlainTime(p.record.packet)};
      width = std::max(width, p.well.size());
    }
    check_.emplace(*settings);

    printer_.emplace(console_.out, options_.format, width);
    {
      // Not between card lines on the same terminal.
      Progress progress(console_, all.size(), options_.quiet || !console_.out_is_terminal);
      progress_ = &progress;
      // RunBatch takes the messages after each card, so that each is reported with the card that
      // raised it.
      BoxCollector boxes;
      // A batch of 0 would never move start forward, so it counts as 1. The last batch may be
      // short: 25 cards in tens run as 10, 10 and 5.
      const size_t batch = options_.batch == 0 ? 1 : options_.batch;
      for (size_t start = 0; start < all.size(); start += batch) {
        RunBatch(&all[start], std::min(all.size(), start + batch) - start, boxes);
      }
      // The bar is a local of this block, so the pointer is cleared before it goes.
      progress_ = nullptr;
    }
    FreePacketList(packets_);
    packets_ = nullptr;
    return Finish(file_missing);
  }

 private:
  // Works in passes over the same indexes: refuse what cannot be stored, ask what the database
  // already holds, store card by card, ask again, then count and print. Lines are printed only in
  // the last pass, because a card's result is not known before the second question.
  void RunBatch(Pending* cards, size_t n, BoxCollector& boxes) {
    std::vector<CardKey> keys;
    std::vector<std::string> refusal(n);
    for (size_t i = 0; i < n; ++i) {
      const Pending& p = cards[i];
      if (p.well.empty()) {
        refusal[i] =
            "no well has the device address " + FormatAddress(p.record.packet.Addr) + " in GT.cfg";
      } else if (!TimeInRange(p.record.packet)) {
        refusal[i] = "the test time " + p.key.padded + " is not a real time";
      } else {
        keys.push_back(p.key);
      }
    }
    const auto before = check_->Ask(keys);

    std::vector<GTDATA> raw(n);
    // Refused cards go into the list too, so that the node and the card at i stay in step in the
    // loop below.
    for (size_t i = 0; i < n; ++i) raw[i] = cards[i].record.packet;
    packets_ = AddData(static_cast<int>(n), packets_, raw.data());

    std::vector<CardLine> lines(n);
    std::vector<bool> asked(n, false);
    GTDLY* node = packets_;
    for (size_t i = 0; i < n; ++i, node = node->next) {
      Pending& p = cards[i];
      const std::string name = p.well + " " + p.key.padded;
      ++counts_.cards;
      progress_->Update(counts_.cards);
      if (!refusal[i].empty()) {
        lines[i].well = p.well.empty() ? "?" : p.well;
        lines[i].time = p.key.padded;
        lines[i].result = "refused";
        console_.Warn(p.label + ": " + refusal[i] + "; not stored");
        continue;
      }
      StoredRows stored;
      // If the database could not be asked, stored keeps its defaults and the card goes through
      // the stores like one not found.
      if (before) {
        auto it = before->find(p.key.id());
        if (it != before->end()) stored = it->second;
      }
      Figure* card = ZipdataCode(p.record.words.data(), static_cast<int>(p.record.words.size()));
      // A stored card keeps its figures; the stores then only fill in the
      // rows an interrupted run left out.
      if (stored.card) {
        card->llcl = stored.llcl;
        card->cl = stored.cl;
      }
      GTResult result = GTCL_DLL(node, card);
      lines[i] = LineOfCard(*result.Card);
      // Figures taken over from a stored card do not count as an analysis made by this run.
      const bool analysed_now = !stored.card && result.Card->llcl > kAnalysedMark;
      FreeFigureList(result.Card);
      FreeFigure(card);

      bool failed = false;
      for (const std::string& box : boxes.Take()) {
        console_.Warn(name + " (" + p.label + "): " + box);
        // The analysis refusing a card leaves it stored, so only other messages make it a failure.
        if (box != kCardRefusedByAnalysis) failed = true;
      }
      if (analysed_now) ++counts_.analysed;
      if (!stored.card && !analysed_now && !failed) {
        console_.Warn(name +
                      ": not analysed (are the well's parameters in JingCS?); stored "
                      "without figures, `tervolin reanalyze` analyses it later");
      }
      if (failed) {
        lines[i].result = "failed";
      } else if (stored.complete() || done_.count(p.key.id())) {
        lines[i].result = "already stored";
      } else {
        asked[i] = true;
      }
    }

    // What the database holds now decides what counts as stored.
    std::vector<CardKey> now;
    for (size_t i = 0; i < n; ++i) {
      if (asked[i]) now.push_back(cards[i].key);
    }
    const auto after = check_->Ask(now);
    for (size_t i = 0; i < n; ++i) {
      CardLine& line = lines[i];
      if (asked[i]) {
        const std::string id = cards[i].key.id();
        // Unable to ask: the stores reported nothing, so they are trusted.
        bool complete = !after;
        if (after) {
          auto found = after->find(id);
          // A card that is absent, or has only some of its rows, has not been stored.
          complete = found != after->end() && found->second.complete();
        }
        if (complete) {
          line.result = "stored";
          done_.insert(id);
        } else {
          line.result = "failed";
          console_.Warn(cards[i].well + " " + cards[i].key.padded +
                        ": the database does not hold all of the card's rows after storing it");
        }
      }
      if (line.result == "stored") ++counts_.stored;
      if (line.result == "already stored") ++counts_.already;
      if (line.result == "refused") ++counts_.refused;
      if (line.result == "failed") ++counts_.failed;
      // Quiet drops the card lines only; the counts above must go on, as the summary and the exit
      // code rest on them.
      if (!options_.quiet) printer_->Print(line);
    }
  }

  // JSON takes the counts into its own document and CSV sends the summary line to the error
  // stream, so that the output stays parseable. With quiet there are no card lines to protect, and
  // the text line goes to the output in any format.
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
    // Cards already stored, or stored without figures, do not spoil the exit code, so repeating an
    // ingest can succeed.
    const bool all_done =
        !file_missing && counts_.refused == 0 && counts_.failed == 0 && counts_.damaged == 0;
    return all_done ? kExitOk : kExitFailed;
  }

  const Console& console_;
  const IngestOptions& options_;
  Counts counts_;
  std::set<std::string> done_;  // cards this run stored
  std::optional<StoredCheck> check_;
  std::optional<CardPrinter> printer_;
  // Handed to AddData and replaced by its result in each batch; Run frees it once after the last
  // one.
  GTDLY* packets_ = nullptr;
  Progress* progress_ = nullptr;  // while the cards run
};

}  // namespace

int RunIngest(const Console& console, const IngestOptions& options) {
  return Ingest(console, options).Run();
}

}  // namespace tervolin::app
