// tervolin reanalyze: cards stored without an analysis (llcl at or below
// the analysed mark, e.g. stored before their well had parameters) are
// analysed again as GTCL_DLL analyses them (PrepareCard), and their Figure
// rows updated with their pump cards stored. The cards are read a page at
// a time by (well, time), analysed on worker threads, and each page's
// updates made in one transaction (CardWriter::UpdateAnalyses); a page
// whose transaction fails is updated a card at a time (UpdateAnalysis),
// so each card ends as it would on its own. Lines and warnings come in
// the cards' order whatever the threads.
//
// Three stages run side by side: a reading thread reads the pages ahead
// (cards, packets, wells) on connections of its own, the workers analyse,
// and the command's thread updates and shows each page once analysed, so
// that neither the reads nor the updates wait for each other.
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "cli/card_output.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/worker_pool.h"
#include "field/address_table.h"
#include "field/card_filter.h"
#include "field/card_loading.h"
#include "field/folder_settings.h"
#include "field/pump_rows.h"
#include "field/well_marks.h"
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
constexpr size_t kPageCards = 250;
// Pages read ahead of the one being analysed: enough that the reads keep
// ahead, few enough that memory stays a few pages.
constexpr size_t kPagesAhead = 2;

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

// A page of cards: as read, then on their way.
struct Page {
  std::vector<StoredFigure> stored;
  std::vector<PageCard> cards;
  Result<std::map<std::string, JingParam>> params = std::map<std::string, JingParam>();
};

// What a worker does for a card: PrepareCard and its pump card.
// replace_pumps: the card's stored pump card is of other parameters.
void Analyse(PageCard& c, const std::map<std::string, JingParam>& pump_wells,
             const std::map<std::string, LoadingWell>& loading_wells, bool replace_pumps) {
  const StoredFigure& stored = *c.stored;
  c.row.card = stored.card;
  c.row.card.llcl = 0;
  c.row.card.cl = 0;
  PreparedCard prepared = PrepareCard(c.row.packet, c.name, c.jing, &c.row.card);
  c.line = LineOfCard(c.row.card);
  // The library's notice that it refused the card, in the command's words.
  if (prepared.analysis_refused && !prepared.messages.empty()) {
    prepared.messages.front() = kSurfaceRefused;
  }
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
      c.row.replace_pump = replace_pumps;
      c.line.pump = FiguresOf(*pump);
      // Its loading row is replaced whole with the new analysis.
      const auto loading_well = loading_wells.find(stored.well);
      c.row.loading = StoredCardLoading(
          *input, *pump, loading_well == loading_wells.end() ? nullptr : &loading_well->second,
          stored.well, stored.time);
    } else {
      c.warnings.push_back(c.label + ": no pump card: " + pump.status().message());
    }
  }
  c.row.card.RQ = stored.card.RQ;  // the row as it is keyed
  // Its rows' values made here, on a worker, not by the updating thread.
  CardWriter::Encode(&c.row);
  c.update = true;
}

}  // namespace

int RunReanalyze(const Console& console, const CardFilter& filter, size_t threads) {
  Result<std::unique_ptr<Database>> db = OpenFolderDatabase();
  if (!db.ok()) return console.Fail(db.status());
  ReadGTP();
  Result<FolderSettings> settings = ReadFolderSettings();
  if (!settings.ok()) return console.Fail(settings.status());
  Result<std::unique_ptr<CardWriter>> opened = CardWriter::Open(settings->pDb, settings->pDba);
  if (!opened.ok()) return console.Fail(opened.status());
  std::unique_ptr<CardWriter> writer = std::move(*opened);
  // The reading thread's own, for the wells' parameters (a writer is used
  // from one thread at a time).
  Result<std::unique_ptr<CardWriter>> reading = CardWriter::Open(settings->pDb, settings->pDba);
  if (!reading.ok()) return console.Fail(reading.status());
  std::unique_ptr<CardWriter> reader = std::move(*reading);
  std::set<std::string> addressed;  // the wells of GT.cfg
  for (const WellAddress& w : ReadAddressTable()) addressed.insert(w.name);
  std::map<std::string, JingParam> pump_wells;
  if (auto params = ReadWellParameters(**db); params.ok()) pump_wells = std::move(*params);
  const std::map<std::string, LoadingWell> loading_wells = ReadLoadingWells(**db);
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  WorkerPool pool(threads);
  CardPrinter printer(console.out, OutputFormat::kTable, 4);
  size_t total = 0, updated = 0, unanalysed = 0, failed = 0;

  // What the command's thread does for a page before the workers: its
  // packets, its terminals' wells and their parameters.
  auto prepare = [&](Page& page) {
    page.cards.resize(page.stored.size());
    std::vector<std::pair<std::string, std::string>> keys;
    keys.reserve(page.stored.size());
    for (const StoredFigure& c : page.stored) keys.emplace_back(c.well, c.time);
    Result<std::vector<Result<std::optional<GTDATA>>>> packets = (*db)->ReadPackets(keys);
    std::vector<std::string> names;
    for (size_t i = 0; i < page.stored.size(); ++i) {
      const StoredFigure& c = page.stored[i];
      PageCard& p = page.cards[i];
      p.stored = &c;
      p.label = c.well + " " + c.time;
      // A page whose read failed as a whole is read a card at a time.
      Result<std::optional<GTDATA>> packet =
          packets.ok() ? std::move((*packets)[i]) : (*db)->ReadPacket(c.well, c.time);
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
      // A well that came by import has no device address: its cards are
      // its own by name.
      if (p.name == " " && !addressed.count(c.well)) p.name = c.card.ID.str();
      names.push_back(p.name);
    }
    // The page's wells in one read (the writer keeps what it read).
    page.params = reader->WellParameters(names);
    for (PageCard& p : page.cards) {
      if (!p.analyse) continue;
      p.jing = page.params.ok() ? &page.params->at(p.name) : nullptr;
      if (!page.params.ok()) p.params_message = page.params.status().message();
    }
  };
  // What it does after them: the updates in one transaction (else a card
  // at a time), then the page's warnings and lines in order.
  auto finish = [&](Page& page) {
    std::vector<const CardToWrite*> rows;
    for (const PageCard& p : page.cards) {
      if (p.update) rows.push_back(&p.row);
    }
    Result<std::vector<Status>> batch = writer->UpdateAnalyses(rows);
    size_t r = 0;
    for (PageCard& p : page.cards) {
      if (!p.update) continue;
      p.updated = batch.ok() ? (*batch)[r] : writer->UpdateAnalysis(p.row);
      ++r;
    }
    for (PageCard& p : page.cards) {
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
  };

  // One pass over the cards selected, page by page.
  auto pass = [&](const CardFilter& selected) -> Status {
    CardFilter unanalysed_cards = selected;
    unanalysed_cards.newest_first = false;
    size_t read = 0;
    bool more = true;
    // The next page: the cards after the last one read, whether or not it
    // was updated (one that stays unanalysed must not come again).
    auto read_page = [&]() -> Result<std::vector<StoredFigure>> {
      CardFilter page = unanalysed_cards;
      page.limit = kPageCards;
      if (selected.limit > 0) page.limit = std::min(kPageCards, selected.limit - read);
      if (!more || page.limit == 0) return std::vector<StoredFigure>();
      Result<std::vector<StoredFigure>> cards = (*db)->ReadCards(page);
      if (!cards.ok()) return cards;
      read += cards->size();
      more = cards->size() == page.limit;
      if (more) {
        const StoredFigure& last = cards->back();
        std::pair<std::string, std::string> key{last.well, last.time};
        if (unanalysed_cards.after == key) {
          return Status::Internal("the cards after " + last.well + " " + last.time +
                                  " cannot be read in order");
        }
        unanalysed_cards.after = std::move(key);
      }
      return cards;
    };
    auto first = std::make_unique<Page>();
    if (Result<std::vector<StoredFigure>> cards = read_page(); cards.ok()) {
      first->stored = std::move(*cards);
    } else {
      return cards.status();
    }
    // The reading thread: pages in order, prepared, at most kPagesAhead
    // ahead; an empty page (or a failure) ends them.
    std::mutex mu;
    std::condition_variable moved;
    std::deque<std::unique_ptr<Page>> ready;
    bool quit = false;  // the command's thread stops taking pages
    std::optional<Status> read_failed;
    std::exception_ptr read_threw;
    std::thread reading_thread([&, page = std::move(first)]() mutable {
      try {
        for (;;) {
          const bool last = page->stored.empty();
          if (!last) prepare(*page);
          {
            std::unique_lock lock(mu);
            moved.wait(lock, [&] { return quit || ready.size() < kPagesAhead; });
            if (quit) return;
            ready.push_back(std::move(page));
          }
          moved.notify_all();
          if (last) return;
          page = std::make_unique<Page>();
          Result<std::vector<StoredFigure>> cards = read_page();
          if (!cards.ok()) {
            std::lock_guard lock(mu);
            read_failed = cards.status();
            page = std::make_unique<Page>();  // the end
          } else {
            page->stored = std::move(*cards);
          }
        }
      } catch (...) {
        std::lock_guard lock(mu);
        read_threw = std::current_exception();
        ready.push_back(std::make_unique<Page>());
        moved.notify_all();
      }
    });
    auto take = [&] {
      std::unique_lock lock(mu);
      moved.wait(lock, [&] { return !ready.empty(); });
      std::unique_ptr<Page> page = std::move(ready.front());
      ready.pop_front();
      moved.notify_all();
      return page;
    };
    auto start = [&](Page& page) {
      return pool.Start(page.cards.size(), [&page, &pump_wells, &loading_wells, &selected](size_t i) {
        if (page.cards[i].analyse) {
          Analyse(page.cards[i], pump_wells, loading_wells, !selected.not_analysed_only);
        }
      });
    };
    // While the workers analyse a page (and the reading thread reads the
    // ones after), this thread updates and shows the one before.
    // Held out here: a job still running when this thread throws needs its page.
    std::unique_ptr<Page> current, next;
    std::shared_ptr<WorkerPool::Job> job;
    try {
      current = take();
      if (!current->stored.empty()) job = start(*current);
      while (!current->stored.empty()) {
        next = take();
        pool.Wait(job);
        job = nullptr;
        if (!next->stored.empty()) job = start(*next);
        // Its cards as read (their points) are done with; the rows and lines stay.
        for (PageCard& p : current->cards) p.stored = nullptr;
        std::vector<StoredFigure>().swap(current->stored);
        finish(*current);
        current = std::move(next);
      }
    } catch (...) {
      if (job) pool.Wait(job);
      {
        std::lock_guard lock(mu);
        quit = true;
      }
      moved.notify_all();
      reading_thread.join();
      throw;
    }
    reading_thread.join();
    if (read_threw) std::rethrow_exception(read_threw);
    if (read_failed) return *read_failed;
    return Status::Ok();
  };

  // The cards of wells whose parameters changed since they were analysed
  // (TervolinWell's stale mark), then every card without an analysis.
  std::vector<std::string> stale;
  if (Result<std::map<std::string, WellMarks>> marks = ReadWellMarks(**db); marks.ok()) {
    for (const auto& [well, m] : *marks) {
      if (m.stale && (!filter.well || *filter.well == well)) stale.push_back(well);
    }
  }
  for (const std::string& well : stale) {
    CardFilter of_well = filter;
    of_well.well = well;
    of_well.not_analysed_only = false;
    if (Status s = pass(of_well); !s.ok()) return console.Fail(s);
    if (Status s = ClearStale(**db, well); !s.ok()) return console.Fail(s);
  }
  const size_t of_stale = total;
  CardFilter unanalysed_cards = filter;
  unanalysed_cards.not_analysed_only = true;
  if (Status s = pass(unanalysed_cards); !s.ok()) return console.Fail(s);
  if (!stale.empty()) {
    console.out << of_stale << " cards of " << stale.size()
                << " wells whose parameters changed and " << total - of_stale
                << " cards without an analysis: updated " << updated << ", still not analysed "
                << unanalysed << ", failed " << failed << "\n";
    return failed == 0 ? kExitOk : kExitFailed;
  }
  console.out << total << " cards without an analysis: updated " << updated
              << ", still not analysed " << unanalysed << ", failed " << failed << "\n";
  return failed == 0 ? kExitOk : kExitFailed;
}

}  // namespace tervolin::app
