// tervolin reanalyze: cards stored without an analysis (llcl at or below
// the analysed mark, e.g. stored before their well had parameters) are
// analysed again as GTCL_DLL analyses them (PrepareCard), and their Figure
// rows updated with their pump cards stored. The cards are read a page at
// a time by (well, time), analysed on worker threads, and each page's
// updates made in one transaction (CardWriter::UpdateAnalyses); a page
// whose transaction fails is updated a card at a time (UpdateAnalysis),
// so each card ends as it would on its own. Lines and warnings come in
// the cards' order whatever the threads.
#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <thread>

#include "cli/card_output.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/worker_pool.h"
#include "field/card_filter.h"
#include "field/folder_settings.h"
#include "field/pump_rows.h"
#include "field/well_params.h"
#include "tervolin/card_rules.h"
#include "tervolin/card_writer.h"
#include "tervolin/database.h"
#include "tervolin/exports.h"
#include "tervolin/gbk.h"
#include "tervolin/pump_card.h"
#include "tervolin/well_check.h"

namespace tervolin::app {
namespace {

// Cards read, analysed and updated together: a few MB of points, and
// transactions few enough that their commits do not count.
constexpr size_t kPageCards = 500;

// A card of a page on its way: what it needs, what the workers make of it
// and what is shown for it, in order.
struct PageCard {
  const StoredFigure* stored = nullptr;
  std::string label;
  std::vector<std::string> warnings;
  bool analyse = false;  // its packet read and its well plausible
  std::string name;      // the well GT.cfg names its terminal (GBK)
  const JingParam* jing = nullptr;
  std::string params_message;  // why its well's parameters could not be read
  CardToWrite row;
  CardLine line;
  bool printed = false;  // a line is shown (else it counts as failed)
  bool update = false;   // analysed: its row is to be updated
  bool still_unanalysed = false;
  Status updated;
};

// What a worker does for a card: PrepareCard and its pump card.
void Analyse(PageCard& c, const std::map<std::string, JingParam>& pump_wells) {
  const StoredFigure& stored = *c.stored;
  c.row.card = stored.card;
  c.row.card.llcl = 0;
  c.row.card.cl = 0;
  PreparedCard prepared = PrepareCard(c.row.packet, c.name, c.jing, &c.row.card);
  c.line = LineOfCard(c.row.card);
  for (const std::string& box : prepared.messages) c.warnings.push_back(c.label + ": " + box);
  if (c.name != stored.card.ID.str()) {
    c.warnings.push_back(c.label + ": GT.cfg now names the card's terminal " + c.line.well +
                         "; not updated");
    return;
  }
  if (prepared.no_parameters) {
    c.warnings.push_back(c.label + ": " + c.params_message + "; not updated");
    return;
  }
  c.printed = true;
  if (!IsAnalysed(c.row.card)) {
    c.line.result = "not analysed";
    c.still_unanalysed = true;
    return;
  }
  if (auto pump_well = pump_wells.find(stored.well); pump_well != pump_wells.end()) {
    Result<PumpCardInput> input = PumpCardInputFromFigure(c.row.card, pump_well->second);
    Result<PumpCardResult> pump =
        input.ok() ? ComputePumpCard(*input) : Result<PumpCardResult>(input.status());
    if (pump.ok()) {
      c.row.pump = PumpCardToRow(*pump, stored.well, stored.time);
      c.line.pump = FiguresOf(*pump);
    } else {
      c.warnings.push_back(c.label + ": no pump card: " + pump.status().message());
    }
  }
  c.row.card.RQ = stored.card.RQ;  // the row as it is keyed
  c.update = true;
}

}  // namespace

int RunReanalyze(const Console& console, const CardFilter& filter, size_t threads) {
  Result<std::unique_ptr<Database>> db = OpenFolderDatabase();
  if (!db.ok()) return console.Fail(db.status());
  CardFilter unanalysed_cards = filter;
  unanalysed_cards.not_analysed_only = true;
  unanalysed_cards.newest_first = false;
  size_t total = 0, updated = 0, unanalysed = 0, failed = 0;
  // The next page: the cards after the last one read, whether or not it
  // was updated (one that stays unanalysed must not come again).
  auto read_page = [&]() -> Result<std::vector<StoredFigure>> {
    CardFilter page = unanalysed_cards;
    page.limit = kPageCards;
    if (filter.limit > 0) page.limit = std::min(kPageCards, filter.limit - total);
    if (page.limit == 0) return std::vector<StoredFigure>();
    return (*db)->ReadCards(page);
  };
  Result<std::vector<StoredFigure>> cards = read_page();
  if (!cards.ok()) return console.Fail(cards.status());
  ReadGTP();
  Result<FolderSettings> settings = ReadFolderSettings();
  if (!settings.ok()) return console.Fail(settings.status());
  Result<std::unique_ptr<CardWriter>> opened = CardWriter::Open(settings->pDb, settings->pDba);
  if (!opened.ok()) return console.Fail(opened.status());
  std::unique_ptr<CardWriter> writer = std::move(*opened);
  std::map<std::string, JingParam> pump_wells;
  if (auto params = ReadWellParameters(**db); params.ok()) pump_wells = std::move(*params);
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  WorkerPool pool(threads);
  CardPrinter printer(console.out, OutputFormat::kTable, 4);
  std::vector<PageCard> page;
  while (!cards->empty()) {
    page.clear();
    page.resize(cards->size());
    std::vector<std::string> names;
    for (size_t i = 0; i < cards->size(); ++i) {
      const StoredFigure& c = (*cards)[i];
      PageCard& p = page[i];
      p.stored = &c;
      p.label = c.well + " " + c.time;
      Result<std::optional<GTDATA>> packet = (*db)->ReadPacket(c.well, c.time);
      if (!packet.ok()) {
        p.warnings.push_back(p.label + ": " + packet.status().message() + "; not analysed");
        continue;
      }
      if (!*packet) {
        p.warnings.push_back(p.label + ": its packet is not in table dly; not analysed");
        continue;
      }
      // A well whose parameters cannot be would only give impossible figures.
      if (auto w = pump_wells.find(c.well); w != pump_wells.end()) {
        if (Status plausible = CheckWellPlausible(w->second); !plausible.ok()) {
          p.warnings.push_back(p.label + ": its well's parameters cannot be analysed (" +
                               plausible.message() + "); not analysed");
          continue;
        }
      }
      p.analyse = true;
      p.row.packet = **packet;
      p.name = ReadJinghao(p.row.packet.Addr).str();
      names.push_back(p.name);
    }
    // The page's wells in one read (the writer keeps what it read).
    Result<std::map<std::string, JingParam>> params = writer->WellParameters(names);
    for (PageCard& p : page) {
      if (!p.analyse) continue;
      p.jing = params.ok() ? &params->at(p.name) : nullptr;
      if (!params.ok()) p.params_message = params.status().message();
    }
    pool.Wait(pool.Start(page.size(), [&](size_t i) {
      if (page[i].analyse) Analyse(page[i], pump_wells);
    }));
    std::vector<const CardToWrite*> rows;
    for (const PageCard& p : page) {
      if (p.update) rows.push_back(&p.row);
    }
    Result<std::vector<Status>> batch = writer->UpdateAnalyses(rows);
    size_t r = 0;
    for (PageCard& p : page) {
      if (!p.update) continue;
      p.updated = batch.ok() ? (*batch)[r] : writer->UpdateAnalysis(p.row);
      ++r;
    }
    for (PageCard& p : page) {
      ++total;
      for (const std::string& w : p.warnings) console.Warn(w);
      if (!p.printed) {
        ++failed;
        continue;
      }
      if (p.still_unanalysed) {
        ++unanalysed;
      } else if (p.updated.ok()) {
        p.line.result = "updated";
        ++updated;
      } else {
        console.Warn(p.label + ": " + p.updated.message());
        p.line.result = "failed";
        ++failed;
      }
      printer.Print(p.line);
    }
    if (cards->size() < kPageCards) break;
    const StoredFigure& last = cards->back();
    std::pair<std::string, std::string> key{last.well, last.time};
    if (unanalysed_cards.after == key) {
      return console.Fail(Status::Internal("the cards after " + last.well + " " + last.time +
                                           " cannot be read in order"));
    }
    unanalysed_cards.after = std::move(key);
    cards = read_page();
    if (!cards.ok()) return console.Fail(cards.status());
  }
  console.out << total << " cards without an analysis: updated " << updated
              << ", still not analysed " << unanalysed << ", failed " << failed << "\n";
  return failed == 0 ? kExitOk : kExitFailed;
}

}  // namespace tervolin::app
