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
#include "tervolin/database.h"
#include "tervolin/exports.h"
#include "tervolin/gbk.h"

namespace tervolin::app {
namespace {

// The analysis's own message: the card is still stored, with figures.
constexpr char kCardRefusedByAnalysis[] = "功图参数有误，请重新获得";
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

bool TimeInRange(const GTDATA& p) {
  return p.Year <= 99 && p.Month <= 12 && p.Day <= 31 && p.Hour <= 23 && p.Minute <= 59 &&
         p.Second <= 59;
}

std::string Key(const std::string& well, const std::string& time) { return well + '\n' + time; }

struct StoredFigures {
  float llcl = 0, cl = 0;
};

// The Figure rows among the given cards: key -> stored productions. Null
// when the database cannot be asked.
std::optional<std::map<std::string, StoredFigures>> StoredCards(
    Database* db, const std::vector<const Pending*>& cards) {
  std::map<std::string, StoredFigures> found;
  if (db == nullptr) return std::nullopt;
  std::map<std::string, std::vector<std::string>> by_well;
  for (const Pending* p : cards) by_well[p->well].push_back(p->time);
  for (const auto& [well, times] : by_well) {
    std::string sql = "SELECT ID, RQ, llcl, cl FROM Figure WHERE ID = ? AND RQ IN (";
    std::vector<std::string> params = {well};
    for (size_t i = 0; i < times.size(); ++i) {
      sql += i == 0 ? "?" : ", ?";
      params.push_back(times[i]);
    }
    sql += ")";
    Result<QueryResult> rows = db->Query(sql, params);
    if (!rows.ok()) return std::nullopt;
    for (const auto& row : rows->rows) {
      if (!row[0] || !row[1]) continue;
      StoredFigures f;
      f.llcl = row[2] ? std::strtof(row[2]->c_str(), nullptr) : 0;
      f.cl = row[3] ? std::strtof(row[3]->c_str(), nullptr) : 0;
      found[Key(*row[0], *row[1])] = f;
    }
  }
  return found;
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
    size_t width = 4;
    for (Pending& p : all) {
      const CString name = ReadJinghao(p.record.packet.Addr);
      if (name != " ") p.well = GbkToUtf8(name.str());
      p.time = PaddedTime(p.record.packet);
      width = std::max(width, p.well.size());
    }
    OpenCheck();

    printer_.emplace(console_.out, options_.format, width);
    Progress progress(console_, all.size(), !options_.quiet);
    BoxCollector boxes;
    const size_t batch = options_.batch == 0 ? 1 : options_.batch;
    for (size_t start = 0; start < all.size(); start += batch) {
      const size_t end = std::min(all.size(), start + batch);
      RunBatch(&all[start], end - start, boxes);
      progress.Update(end);
    }
    FreePacketList(packets_);
    packets_ = nullptr;
    return Finish(file_missing);
  }

 private:
  void OpenCheck() {
    Result<FolderSettings> settings = ReadFolderSettings();
    if (!settings.ok()) return;
    Result<std::unique_ptr<Database>> db = Database::Open(settings->pDb);
    if (db.ok()) check_ = std::move(*db);
  }

  // Asks which cards are stored; one new connection is tried when the
  // old one fails (a server that came back).
  std::optional<std::map<std::string, StoredFigures>> Stored(const std::vector<const Pending*>& c) {
    if (c.empty()) return std::map<std::string, StoredFigures>{};
    auto found = StoredCards(check_.get(), c);
    if (found) return found;
    check_.reset();
    OpenCheck();
    return StoredCards(check_.get(), c);
  }

  void RunBatch(Pending* cards, size_t n, BoxCollector& boxes) {
    std::vector<const Pending*> known;
    std::vector<std::string> refusal(n);
    for (size_t i = 0; i < n; ++i) {
      const Pending& p = cards[i];
      if (p.well.empty()) {
        refusal[i] =
            "no well has the device address " + FormatAddress(p.record.packet.Addr) + " in GT.cfg";
      } else if (!TimeInRange(p.record.packet)) {
        refusal[i] = "the test time " + p.time + " is not a real time";
      } else {
        known.push_back(&p);
      }
    }
    const auto before = Stored(known);

    std::vector<GTDATA> raw(n);
    for (size_t i = 0; i < n; ++i) raw[i] = cards[i].record.packet;
    packets_ = AddData(static_cast<int>(n), packets_, raw.data());

    std::vector<CardLine> lines(n);
    std::vector<bool> tentative(n, false);
    GTDLY* node = packets_;
    for (size_t i = 0; i < n; ++i, node = node->next) {
      Pending& p = cards[i];
      ++counts_.cards;
      if (!refusal[i].empty()) {
        lines[i].well = p.well.empty() ? "?" : p.well;
        lines[i].time = p.time;
        lines[i].result = "refused";
        console_.Warn(p.label + ": " + refusal[i] + "; not stored");
        ++counts_.refused;
        continue;
      }
      const std::string key = Key(p.well, p.time);
      const bool seen = done_.count(key) > 0;
      std::optional<StoredFigures> stored;
      if (before) {
        auto it = before->find(key);
        if (it != before->end()) stored = it->second;
      }
      Figure* card = ZipdataCode(p.record.words.data(), static_cast<int>(p.record.words.size()));
      // A stored card keeps its figures; the stores then only fill in a row
      // that an earlier, interrupted run left out.
      if (stored) {
        card->llcl = stored->llcl;
        card->cl = stored->cl;
      }
      GTResult result = GTCL_DLL(node, card);
      CardLine& line = lines[i];
      line = LineOfCard(*result.Card);
      const bool analysed_now = !stored && result.Card->llcl > kAnalysedMark;
      FreeFigureList(result.Card);
      FreeFigure(card);

      bool failed = false;
      for (const std::string& box : boxes.Take()) {
        console_.Warn(p.well + " " + p.time + " (" + p.label + "): " + box);
        if (box != kCardRefusedByAnalysis) failed = true;
      }
      if (analysed_now) ++counts_.analysed;
      if (!stored && !analysed_now && !failed) {
        console_.Warn(p.well + " " + p.time +
                      ": not analysed (are the well's parameters in "
                      "JingCS?); stored without figures, `tervolin reanalyze` analyses it later");
      }
      if (failed) {
        line.result = "failed";
      } else if (stored || seen) {
        line.result = "already stored";
      } else {
        tentative[i] = true;
      }
    }

    // What the database holds now decides what counts as stored.
    std::vector<const Pending*> asked;
    for (size_t i = 0; i < n; ++i) {
      if (tentative[i]) asked.push_back(&cards[i]);
    }
    const auto after = Stored(asked);
    for (size_t i = 0; i < n; ++i) {
      CardLine& line = lines[i];
      if (tentative[i]) {
        const std::string key = Key(cards[i].well, cards[i].time);
        // Unable to ask: the stores reported nothing, so trust them.
        if (!after || after->count(key)) {
          line.result = "stored";
          done_.insert(key);
        } else {
          line.result = "failed";
          console_.Warn(cards[i].well + " " + cards[i].time +
                        ": the database does not hold the card after storing it");
        }
      }
      if (line.result == "stored") ++counts_.stored;
      if (line.result == "already stored") ++counts_.already;
      if (line.result == "failed") ++counts_.failed;
      if (!options_.quiet) printer_->Print(line);
    }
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
  std::set<std::string> done_;  // cards this run stored
  std::unique_ptr<Database> check_;
  std::optional<CardPrinter> printer_;
  GTDLY* packets_ = nullptr;
};

}  // namespace

int RunIngest(const Console& console, const IngestOptions& options) {
  return Ingest(console, options).Run();
}

}  // namespace tervolin::app
