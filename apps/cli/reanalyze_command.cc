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
// Four stages run side by side: a reading thread reads the pages ahead
// (cards, packets, wells) on connections of its own, the workers analyse,
// updating threads update the pages analysed (one on SQLite, whose writes
// go one at a time; several on PostgreSQL, each with a writer of its own),
// and the command's thread hands the pages on and shows each once updated,
// in order, so that neither the reads nor the updates wait for the others.
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "cli/card_output.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/worker_pool.h"
#include "field/card_filter.h"
#include "field/folder_settings.h"
#include "field/pump_rows.h"
#include "field/well_marks.h"
#include "field/well_params.h"
#include "tervolin/card_rules.h"
#include "tervolin/card_writer.h"
#include "tervolin/database.h"
#include "tervolin/exports.h"
#include "tervolin/gbk.h"
#include "tervolin/loading_data.h"
#include "tervolin/pump_card.h"
#include "tervolin/reanalysis.h"
#include "tervolin/well_addresses.h"

namespace tervolin::app {
namespace {

// Cards read, analysed and updated together: a few MB of points, and
// transactions few enough that their commits do not count.
constexpr size_t kPageCards = 250;
// Pages read ahead of the one being analysed: enough that the reads keep
// ahead, few enough that memory stays a few pages.
constexpr size_t kPagesAhead = 2;

// A page of cards: as read, then on their way (the library's reanalysis
// of each, and the line shown for it).
struct Page {
  std::vector<StoredFigure> stored;
  std::vector<CardReanalysis> cards;
  std::vector<CardLine> lines;
  Result<std::map<std::string, JingParam>> params = std::map<std::string, JingParam>();
  bool updated = false;  // by an updating thread (under its Updaters' lock)
};

// A page's updates in one transaction (else a card at a time).
void UpdatePage(CardWriter& writer, Page& page) {
  Result<std::vector<Status>> batch = writer.UpdateAnalyses(RowsToUpdate(page.cards));
  size_t r = 0;
  for (CardReanalysis& c : page.cards) {
    if (c.state != Reanalysed::kToUpdate) continue;
    FinishReanalysis(batch.ok() ? (*batch)[r] : writer.UpdateAnalysis(c.row), &c);
    ++r;
  }
}

// Threads that update the pages handed to them, each through a writer of
// its own, in the order handed in. Stopped and joined when destroyed (a
// page being updated first finished), so it goes before the pages it was
// given.
class Updaters {
 public:
  explicit Updaters(const std::vector<std::unique_ptr<CardWriter>>& writers) {
    for (const std::unique_ptr<CardWriter>& w : writers) {
      threads_.emplace_back([this, &writer = *w] { Run(writer); });
    }
  }
  ~Updaters() {
    {
      std::lock_guard lock(mu_);
      stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  Updaters(const Updaters&) = delete;
  Updaters& operator=(const Updaters&) = delete;

  void Add(Page* page) {
    {
      std::lock_guard lock(mu_);
      todo_.push_back(page);
    }
    changed_.notify_all();
  }
  bool Updated(const Page& page) {
    std::lock_guard lock(mu_);
    if (threw_) std::rethrow_exception(threw_);
    return page.updated;
  }
  void Wait(const Page& page) {
    std::unique_lock lock(mu_);
    changed_.wait(lock, [&] { return page.updated || threw_; });
    if (threw_) std::rethrow_exception(threw_);
  }

 private:
  void Run(CardWriter& writer) {
    std::unique_lock lock(mu_);
    for (;;) {
      changed_.wait(lock, [&] { return stopping_ || !todo_.empty(); });
      if (stopping_) return;
      Page* page = todo_.front();
      todo_.pop_front();
      lock.unlock();
      std::exception_ptr threw;
      try {
        UpdatePage(writer, *page);
      } catch (...) {
        threw = std::current_exception();
      }
      lock.lock();
      page->updated = true;
      if (threw && !threw_) threw_ = threw;
      changed_.notify_all();
    }
  }

  std::mutex mu_;
  std::condition_variable changed_;
  std::deque<Page*> todo_;
  bool stopping_ = false;
  std::exception_ptr threw_;
  std::vector<std::thread> threads_;
};

// What a worker does for a card: the library's reanalysis, and its line.
// replace_pumps: the card's stored pump card is of other parameters.
void Analyse(Page& page, size_t i, const ReanalysisField& field, bool replace_pumps) {
  CardReanalysis& c = page.cards[i];
  if (c.state != Reanalysed::kToAnalyse) return;
  Reanalyse(page.stored[i], page.params, field, replace_pumps, &c);
  if (c.state == Reanalysed::kNotUpdated) return;
  CardLine& line = page.lines[i];
  line = LineOfCard(c.row.card);
  line.time = GbkToUtf8(c.analysed_time);
  if (c.state == Reanalysed::kStillUnanalysed) line.result = "not analysed";
  if (c.pump) line.pump = FiguresOf(*c.pump);
}

}  // namespace

int RunReanalyze(const Console& console, const CardFilter& filter, size_t threads) {
  Result<std::unique_ptr<Database>> db = OpenFolderDatabase();
  if (!db.ok()) return console.Fail(db.status());
  Result<FolderSettings> settings = ReadFolderSettings();
  if (!settings.ok()) return console.Fail(settings.status());
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  // The updating threads' writers: one on SQLite, where a second would
  // only wait for the first's lock; on PostgreSQL, enough to keep ahead of
  // the workers.
  const size_t updating = (*db)->postgres() ? std::clamp<size_t>(threads / 3, 1, 4) : 1;
  std::vector<std::unique_ptr<CardWriter>> writers;
  for (size_t i = 0; i < updating; ++i) {
    Result<std::unique_ptr<CardWriter>> opened = CardWriter::Open(settings->pDb, settings->pDba);
    if (!opened.ok()) return console.Fail(opened.status());
    writers.push_back(std::move(*opened));
  }
  // The reading thread's own, for the wells' parameters (a writer is used
  // from one thread at a time).
  Result<std::unique_ptr<CardWriter>> reading = CardWriter::Open(settings->pDb, settings->pDba);
  if (!reading.ok()) return console.Fail(reading.status());
  std::unique_ptr<CardWriter> reader = std::move(*reading);
  ReanalysisField field;
  // GT.cfg's wells as the library's address table has them (none without
  // the file, as ReadGTP has none).
  if (Result<std::vector<WellAddressName>> wells =
          ReadFolderWellAddresses(std::filesystem::current_path().string());
      wells.ok()) {
    SetReanalysisTerminals(*wells, &field);
  }
  if (auto params = ReadWellParameters(**db); params.ok()) field.pump_wells = std::move(*params);
  field.loading_wells = ReadLoadingWells(**db);
  WorkerPool pool(threads);
  CardPrinter printer(console.out, OutputFormat::kTable, 4);
  ReanalysisCounts counts;

  // What the reading thread does for a page before the workers: its
  // packets, its terminals' wells and their parameters.
  auto prepare = [&](Page& page) {
    page.cards.reserve(page.stored.size());
    page.lines.resize(page.stored.size());
    std::vector<std::pair<std::string, std::string>> keys;
    keys.reserve(page.stored.size());
    for (const StoredFigure& c : page.stored) keys.emplace_back(c.well, c.time);
    Result<std::vector<Result<std::optional<GTDATA>>>> packets = (*db)->ReadPackets(keys);
    for (size_t i = 0; i < page.stored.size(); ++i) {
      const StoredFigure& c = page.stored[i];
      // A page whose read failed as a whole is read a card at a time.
      page.cards.push_back(StartReanalysis(
          c, packets.ok() ? (*packets)[i] : (*db)->ReadPacket(c.well, c.time), field));
    }
    // The page's wells in one read (the writer keeps what it read).
    page.params = reader->WellParameters(WellsToRead(page.cards));
  };
  // What it does once a page is updated: its warnings and lines in order.
  auto show = [&](Page& page) {
    for (size_t i = 0; i < page.cards.size(); ++i) {
      const CardReanalysis& c = page.cards[i];
      counts.Add(c);
      for (const std::string& w : c.warnings) console.Warn(w);
      if (c.state == Reanalysed::kNotAnalysed || c.state == Reanalysed::kNotUpdated) continue;
      CardLine& line = page.lines[i];
      if (c.state == Reanalysed::kUpdated) line.result = "updated";
      if (c.state == Reanalysed::kUpdateFailed) line.result = "failed";
      printer.Print(line);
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
      return pool.Start(page.cards.size(), [&page, &field, &selected](size_t i) {
        Analyse(page, i, field, !selected.not_analysed_only);
      });
    };
    // While the workers analyse a page (and the reading thread reads the
    // ones after), the updaters update the ones before and this thread
    // shows them, in order.
    // Held out here: a job still running when this thread throws needs its
    // page; the updaters go before the pages they were given.
    std::unique_ptr<Page> current, next;
    std::deque<std::unique_ptr<Page>> handed;  // to the updaters, in order
    std::shared_ptr<WorkerPool::Job> job;
    try {
      Updaters updaters(writers);
      // The pages updated at the front shown; more than a page per
      // updater waiting waits for the first.
      auto show_updated = [&](size_t waiting) {
        while (!handed.empty() &&
               (handed.size() > waiting || updaters.Updated(*handed.front()))) {
          updaters.Wait(*handed.front());
          show(*handed.front());
          handed.pop_front();
        }
      };
      current = take();
      if (!current->stored.empty()) job = start(*current);
      while (!current->stored.empty()) {
        next = take();
        pool.Wait(job);
        job = nullptr;
        if (!next->stored.empty()) job = start(*next);
        // Its cards as read (their points) are done with; the rows and lines stay.
        std::vector<StoredFigure>().swap(current->stored);
        updaters.Add(current.get());
        handed.push_back(std::move(current));
        show_updated(writers.size());
        current = std::move(next);
      }
      show_updated(0);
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
  const size_t of_stale = counts.cards;
  CardFilter unanalysed_cards = filter;
  unanalysed_cards.not_analysed_only = true;
  if (Status s = pass(unanalysed_cards); !s.ok()) return console.Fail(s);
  if (!stale.empty()) {
    console.out << of_stale << " cards of " << stale.size()
                << " wells whose parameters changed and " << counts.cards - of_stale
                << " cards without an analysis: updated " << counts.updated
                << ", still not analysed " << counts.still_unanalysed << ", failed "
                << counts.failed << "\n";
    return counts.failed == 0 ? kExitOk : kExitFailed;
  }
  console.out << counts.cards << " cards without an analysis: updated " << counts.updated
              << ", still not analysed " << counts.still_unanalysed << ", failed "
              << counts.failed << "\n";
  return counts.failed == 0 ? kExitOk : kExitFailed;
}

}  // namespace tervolin::app
