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

// The pages of one pass, read on a thread of their own in (well, time)
// order and prepared (packets, the terminals' wells, their parameters), at
// most kPagesAhead ahead of the one taken; an empty page ends them.
// Destroyed, it stops and joins the thread.
class PageReader {
 public:
  PageReader(Database& db, CardWriter& reader, const ReanalysisField& field,
             const CardFilter& selected)
      : db_(db), reader_(reader), field_(field), selected_(selected), after_(selected) {
    after_.newest_first = false;
  }
  ~PageReader() {
    {
      std::lock_guard lock(mu_);
      quit_ = true;
    }
    moved_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  PageReader(const PageReader&) = delete;
  PageReader& operator=(const PageReader&) = delete;

  // Reads the first page here (its failure is the pass's), then the rest
  // on the thread.
  Status Start() {
    auto first = std::make_unique<Page>();
    Result<std::vector<StoredFigure>> cards = ReadPage();
    if (!cards.ok()) return cards.status();
    first->stored = std::move(*cards);
    thread_ = std::thread([this, page = std::move(first)]() mutable { Run(std::move(page)); });
    return Status::Ok();
  }

  std::unique_ptr<Page> Take() {
    std::unique_lock lock(mu_);
    moved_.wait(lock, [&] { return !ready_.empty(); });
    std::unique_ptr<Page> page = std::move(ready_.front());
    ready_.pop_front();
    moved_.notify_all();
    return page;
  }

  // Once the empty page was taken: how the reads ended.
  Status Finish() {
    thread_.join();
    if (threw_) std::rethrow_exception(threw_);
    return failed_.value_or(Status::Ok());
  }

 private:
  // The next page: the cards after the last one read, whether or not it
  // was updated (one that stays unanalysed must not come again).
  Result<std::vector<StoredFigure>> ReadPage() {
    CardFilter page = after_;
    page.limit = kPageCards;
    if (selected_.limit > 0) page.limit = std::min(kPageCards, selected_.limit - read_);
    if (!more_ || page.limit == 0) return std::vector<StoredFigure>();
    Result<std::vector<StoredFigure>> cards = db_.ReadCards(page);
    if (!cards.ok()) return cards;
    read_ += cards->size();
    more_ = cards->size() == page.limit;
    if (more_) {
      const StoredFigure& last = cards->back();
      std::pair<std::string, std::string> key{last.well, last.time};
      if (after_.after == key) {
        return Status::Internal("the cards after " + last.well + " " + last.time +
                                " cannot be read in order");
      }
      after_.after = std::move(key);
    }
    return cards;
  }

  // What the reading thread does for a page before the workers.
  void Prepare(Page& page) {
    page.cards.reserve(page.stored.size());
    page.lines.resize(page.stored.size());
    std::vector<std::pair<std::string, std::string>> keys;
    keys.reserve(page.stored.size());
    for (const StoredFigure& c : page.stored) keys.emplace_back(c.well, c.time);
    Result<std::vector<Result<std::optional<GTDATA>>>> packets = db_.ReadPackets(keys);
    for (size_t i = 0; i < page.stored.size(); ++i) {
      const StoredFigure& c = page.stored[i];
      // A page whose read failed as a whole is read a card at a time.
      page.cards.push_back(StartReanalysis(
          c, packets.ok() ? (*packets)[i] : db_.ReadPacket(c.well, c.time), field_));
    }
    // The page's wells in one read (the writer keeps what it read).
    page.params = reader_.WellParameters(WellsToRead(page.cards));
  }

  void Run(std::unique_ptr<Page> page) {
    try {
      for (;;) {
        const bool last = page->stored.empty();
        if (!last) Prepare(*page);
        {
          std::unique_lock lock(mu_);
          moved_.wait(lock, [&] { return quit_ || ready_.size() < kPagesAhead; });
          if (quit_) return;
          ready_.push_back(std::move(page));
        }
        moved_.notify_all();
        if (last) return;
        page = std::make_unique<Page>();
        Result<std::vector<StoredFigure>> cards = ReadPage();
        if (!cards.ok()) {
          std::lock_guard lock(mu_);
          failed_ = cards.status();  // and the empty page ends them
        } else {
          page->stored = std::move(*cards);
        }
      }
    } catch (...) {
      std::lock_guard lock(mu_);
      threw_ = std::current_exception();
      ready_.push_back(std::make_unique<Page>());
      moved_.notify_all();
    }
  }

  Database& db_;
  CardWriter& reader_;
  const ReanalysisField& field_;
  const CardFilter& selected_;
  CardFilter after_;  // the selection, from the card after the last read
  size_t read_ = 0;
  bool more_ = true;

  std::mutex mu_;
  std::condition_variable moved_;
  std::deque<std::unique_ptr<Page>> ready_;
  bool quit_ = false;  // the command's thread stops taking pages
  std::optional<Status> failed_;
  std::exception_ptr threw_;
  std::thread thread_;
};

// One run of the command: its connections, the field's wells, the workers
// and what it has shown.
class ReanalyzeRun {
 public:
  ReanalyzeRun(const Console& console, size_t threads)
      : console_(console), pool_(threads), printer_(console.out, OutputFormat::kTable, 4) {}

  // The database, the writers (the updaters' and the reading thread's
  // own, for the wells' parameters: a writer is used from one thread at a
  // time) and the field's wells.
  Status Open(size_t threads) {
    Result<std::unique_ptr<Database>> db = OpenFolderDatabase();
    if (!db.ok()) return db.status();
    db_ = std::move(*db);
    Result<FolderSettings> settings = ReadFolderSettings();
    if (!settings.ok()) return settings.status();
    // The updating threads' writers: one on SQLite, where a second would
    // only wait for the first's lock; on PostgreSQL, enough to keep ahead
    // of the workers.
    const size_t updating = db_->postgres() ? std::clamp<size_t>(threads / 3, 1, 4) : 1;
    for (size_t i = 0; i <= updating; ++i) {
      Result<std::unique_ptr<CardWriter>> opened = CardWriter::Open(settings->pDb, settings->pDba);
      if (!opened.ok()) return opened.status();
      if (i < updating) {
        writers_.push_back(std::move(*opened));
      } else {
        reader_ = std::move(*opened);
      }
    }
    // GT.cfg's wells as the library's address table has them (none without
    // the file, as ReadGTP has none).
    if (Result<std::vector<WellAddressName>> wells =
            ReadFolderWellAddresses(std::filesystem::current_path().string());
        wells.ok()) {
      SetReanalysisTerminals(*wells, &field_);
    }
    if (auto params = ReadWellParameters(*db_); params.ok()) field_.pump_wells = std::move(*params);
    field_.loading_wells = ReadLoadingWells(*db_);
    return Status::Ok();
  }

  // The cards of wells whose parameters changed since they were analysed
  // (TervolinWell's stale mark), then every card without an analysis.
  int Run(const CardFilter& filter) {
    std::vector<std::string> stale;
    if (Result<std::map<std::string, WellMarks>> marks = ReadWellMarks(*db_); marks.ok()) {
      for (const auto& [well, m] : *marks) {
        if (m.stale && (!filter.well || *filter.well == well)) stale.push_back(well);
      }
    }
    for (const std::string& well : stale) {
      CardFilter of_well = filter;
      of_well.well = well;
      of_well.not_analysed_only = false;
      if (Status s = Pass(of_well); !s.ok()) return console_.Fail(s);
      if (Status s = ClearStale(*db_, well); !s.ok()) return console_.Fail(s);
    }
    const size_t of_stale = counts_.cards;
    CardFilter unanalysed_cards = filter;
    unanalysed_cards.not_analysed_only = true;
    if (Status s = Pass(unanalysed_cards); !s.ok()) return console_.Fail(s);
    if (!stale.empty()) {
      console_.out << of_stale << " cards of " << stale.size()
                   << " wells whose parameters changed and " << counts_.cards - of_stale
                   << " cards without an analysis: ";
    } else {
      console_.out << counts_.cards << " cards without an analysis: ";
    }
    console_.out << "updated " << counts_.updated << ", still not analysed "
                 << counts_.still_unanalysed << ", failed " << counts_.failed << "\n";
    return counts_.failed == 0 ? kExitOk : kExitFailed;
  }

 private:
  // One pass over the cards selected, page by page: while the workers
  // analyse a page (and the reading thread reads the ones after), the
  // updaters update the ones before and this thread shows them, in order.
  Status Pass(const CardFilter& selected) {
    PageReader pages(*db_, *reader_, field_, selected);
    if (Status s = pages.Start(); !s.ok()) return s;
    // Held out here: a job still running when this thread throws needs its
    // page; the updaters go before the pages they were given.
    std::unique_ptr<Page> current, next;
    std::deque<std::unique_ptr<Page>> handed;  // to the updaters, in order
    std::shared_ptr<WorkerPool::Job> job;
    const auto start = [&](Page& page) {
      return pool_.Start(page.cards.size(), [&page, this, &selected](size_t i) {
        Analyse(page, i, field_, !selected.not_analysed_only);
      });
    };
    try {
      Updaters updaters(writers_);
      // The pages updated at the front shown; more than a page per
      // updater waiting waits for the first.
      const auto show_updated = [&](size_t waiting) {
        while (!handed.empty() && (handed.size() > waiting || updaters.Updated(*handed.front()))) {
          updaters.Wait(*handed.front());
          Show(*handed.front());
          handed.pop_front();
        }
      };
      current = pages.Take();
      if (!current->stored.empty()) job = start(*current);
      while (!current->stored.empty()) {
        next = pages.Take();
        pool_.Wait(job);
        job = nullptr;
        if (!next->stored.empty()) job = start(*next);
        // Its cards as read (their points) are done with; the rows and lines stay.
        std::vector<StoredFigure>().swap(current->stored);
        updaters.Add(current.get());
        handed.push_back(std::move(current));
        show_updated(writers_.size());
        current = std::move(next);
      }
      show_updated(0);
    } catch (...) {
      if (job) pool_.Wait(job);
      throw;  // the reader stops and joins as it goes
    }
    return pages.Finish();
  }

  // A page once updated: its warnings and lines in order.
  void Show(Page& page) {
    for (size_t i = 0; i < page.cards.size(); ++i) {
      const CardReanalysis& c = page.cards[i];
      counts_.Add(c);
      for (const std::string& w : c.warnings) console_.Warn(w);
      if (c.state == Reanalysed::kNotAnalysed || c.state == Reanalysed::kNotUpdated) continue;
      CardLine& line = page.lines[i];
      if (c.state == Reanalysed::kUpdated) line.result = "updated";
      if (c.state == Reanalysed::kUpdateFailed) line.result = "failed";
      printer_.Print(line);
    }
  }

  const Console& console_;
  std::unique_ptr<Database> db_;
  std::vector<std::unique_ptr<CardWriter>> writers_;
  std::unique_ptr<CardWriter> reader_;
  ReanalysisField field_;
  WorkerPool pool_;
  CardPrinter printer_;
  ReanalysisCounts counts_;
};

}  // namespace

int RunReanalyze(const Console& console, const CardFilter& filter, size_t threads) {
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  ReanalyzeRun run(console, threads);
  if (Status s = run.Open(threads); !s.ok()) return console.Fail(s);
  return run.Run(filter);
}

}  // namespace tervolin::app
