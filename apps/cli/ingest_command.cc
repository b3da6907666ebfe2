// tervolin ingest: every captured card analysed as GTCL_DLL analyses it and
// stored through the library's CardWriter (IngestPipeline: workers for the
// analysis and pump cards, one writer in batches of one transaction each),
// counted by what the library says became of it: a card counts as stored
// once its batch has committed. Each capture is read once, record by
// record, as its cards go in (it may be a pipe); a read error ends that
// input with an error, the cards before it taken.
#include <csignal>
#include <cstdio>
#include <map>

#include "cli/capture.h"
#include "cli/card_counts.h"
#include "cli/card_checks.h"
#include "cli/card_output.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/ingest_pipeline.h"
#include "field/address_table.h"
#include "field/folder_settings.h"
#include "field/input_file.h"
#include "field/well_params.h"
#include "tervolin/card_writer.h"
#include "tervolin/exports.h"
#include "tervolin/gbk.h"
#include "tervolin/loading_data.h"
#include "tervolin/reanalysis.h"

namespace tervolin::app {
namespace {

// Ingests captured cards in two passes over the same streams. The first reports damaged records,
// counts the readable ones and collects their device addresses; the addresses are then resolved to
// well names, which set the column width. The second feeds records to IngestPipeline, whose
// reports come back to be printed and counted. SIGINT and SIGTERM only set flags that the pipeline
// and the final exit code consult.
struct Counts : CardCounts {
  size_t damaged = 0;
};

// The signal that asked the ingest to stop (0: none).
std::atomic<bool> g_stop{false};
// Of a type that a signal handler may write; Run and Finish read it after the pipeline has ended.
volatile std::sig_atomic_t g_signal = 0;

// Does no more than set two flags, since printing, allocating or locking is not allowed in a
// signal handler.
void OnSignal(int signal) {
  g_signal = signal;
  g_stop.store(true);
}

// SIGINT and SIGTERM end the run after the batch in progress while it lasts.
class StopSignals {
 public:
  StopSignals() {
    // Cleared before the handlers are installed; clearing afterwards could erase a signal that had
    // just arrived.
    g_stop.store(false);
    g_signal = 0;
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &old_int_);
    sigaction(SIGTERM, &action, &old_term_);
  }
  ~StopSignals() {
    // Puts back the handlers found at construction, so that signals act as before once the run is
    // over.
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGTERM, &old_term_, nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  struct sigaction old_int_ {};
  struct sigaction old_term_ {};
};

class Ingest {
 public:
  Ingest(const Console& console, const IngestOptions& options)
      : console_(console), options_(options) {}

  int Run() {
    StopSignals signals;
    // Each input is opened now (so a missing one is said at once) and read
    // once, as the cards go in: a pipe or FIFO cannot be read twice.
    std::vector<std::unique_ptr<CaptureStream>> streams;
    bool file_missing = false;
    for (const std::string& file : options_.files) {
      Result<InputFile> input = OpenInputFile(file);
      if (!input.ok()) {
        console_.Fail(input.status());
        file_missing = true;
        streams.emplace_back();
        continue;
      }
      CaptureStream::Limits limits;
      limits.max_line_bytes = options_.max_line_bytes;
      limits.stop = &g_stop;
      const std::string name = input->name();
      streams.push_back(CaptureStream::FromDescriptor(input->Release(), name, limits));
    }
    size_t usable = 0;
    for (const auto& stream : streams) usable += stream ? 1 : 0;
    if (usable == 0 && file_missing) {
      return g_signal != 0 ? 128 + static_cast<int>(g_signal) : kExitFailed;
    }

    Result<FolderSettings> settings = ReadFolderSettings();
    if (!settings.ok()) return console_.Fail(settings.status());
    ReadGTP();
    // The well column is as wide as the widest well GT.cfg names.
    size_t width = 4;
    for (const WellAddress& well : ReadAddressTable()) width = std::max(width, well.name.size());
    // The wells' parameters for their pump cards, read once.
    std::map<std::string, JingParam> pump_wells;
    std::map<std::string, LoadingWell> loading_wells;
    if (Result<std::unique_ptr<Database>> db = OpenFolderDatabase(); db.ok()) {
      if (auto params = ReadWellParameters(**db); params.ok()) pump_wells = std::move(*params);
      loading_wells = ReadLoadingWells(**db);
    }
    std::unique_ptr<CardWriter> writer;
    std::string unreachable_why;
    {
      Result<std::unique_ptr<CardWriter>> opened =
          CardWriter::Open(settings->pDb, settings->pDba);
      if (opened.ok()) {
        writer = std::move(*opened);
        ReportSchema(writer->schema());
      } else if (opened.status().code() == ErrorCode::kInvalidArgument) {
        return console_.Fail(opened.status());
      } else {
        unreachable_why = opened.status().message();
      }
    }

    printer_.emplace(console_.out, options_.format, width);
    PipelineOptions pipeline_options;
    pipeline_options.batch = options_.batch == 0 ? 500 : options_.batch;
    pipeline_options.grow = options_.batch == 0;
    pipeline_options.threads = options_.threads;
    pipeline_options.stop = &g_stop;
    pipeline_options.check_cards = true;
    pipeline_options.loading_wells = std::move(loading_wells);
    IngestPipeline pipeline(
        writer.get(), [this](uint16_t addr) { return WellOf(addr); }, std::move(pump_wells),
        pipeline_options, [this](const std::string& m) { console_.Warn(m); });
    if (!writer) pipeline.Unreachable(unreachable_why);
    std::vector<std::unique_ptr<CardWriter>> finders;
    if (writer) finders = OpenFinders(settings->pDb, settings->pDba, pipeline.finders_wanted());
    pipeline.set_finders(Pointers(finders));
    {
      // Not between card lines on the same terminal. The count is not known
      // before the end: the bar follows the bytes of regular files.
      Progress progress(console_, 0, options_.quiet || !console_.out_is_terminal);
      size_t file = 0, index = 0, taken = 0;
      FileTally tally;
      pipeline.Run(
          [&](IncomingCard* card) {
            // `| head`: stop reading once the reader has gone; what is
            // stored stays committed.
            if (taken > 0 && taken % pipeline_options.batch == 0 && console_.OutputClosed()) {
              return false;
            }
            ++taken;
            CaptureRecord record;
            std::vector<CaptureProblem> problems;
            while (file < streams.size()) {
              if (streams[file]) {
                const bool got = streams[file]->Next(&record, &problems);
                Problems(options_.files[file], problems, &tally);
                problems.clear();
                if (got) {
                  ++tally.records;
                  card->packet = record.packet;
                  card->words = std::move(record.words);
                  card->decoded.reset();
                  card->label = options_.files[file] + " record " + std::to_string(++index);
                  return true;
                }
                EndOfFile(options_.files[file], *streams[file], tally);
              }
              ++file;
              index = 0;
              tally = FileTally{};
            }
            return false;
          },
          [&](const IncomingCard& card, CardReport& report) {
            Report(card, report);
            progress.Update(counts_.cards);
          });
    }
    if (console_.closed_by_reader) return kExitFailed;  // not every card was tried
    const int code = Finish(file_missing, pipeline);
    if (g_signal != 0) return 128 + static_cast<int>(g_signal);
    return code;
  }

 private:
  // What one input gave so far.
  struct FileTally {
    size_t records = 0;
    size_t damaged = 0;
    size_t shown = 0;
    bool text_form = false;
  };
  // A damaged capture can hold any number of problems: the first few are
  // shown, the rest counted in the file's last line.
  static constexpr size_t kProblemsShown = 20;

  std::string WellOf(uint16_t addr) {
    auto [at, added] = names_.emplace(addr, std::string());
    if (added) {
      const CString gbk = ReadJinghao(addr);
      if (gbk != " ") at->second = GbkToUtf8(gbk.str());
    }
    return at->second;
  }

  void Problems(const std::string& file, const std::vector<CaptureProblem>& problems,
                FileTally* tally) {
    for (const CaptureProblem& problem : problems) {
      if (tally->shown < kProblemsShown) {
        console_.Warn(file + ": " + DescribePosition(problem) + ": " + problem.reason +
                      "; skipped");
        ++tally->shown;
      }
      ++counts_.damaged;
      ++tally->damaged;
      tally->text_form = tally->text_form || problem.line;
    }
  }

  void EndOfFile(const std::string& file, const CaptureStream& stream, const FileTally& tally) {
    if (tally.damaged > tally.shown) {
      console_.Warn(file + ": " + std::to_string(tally.damaged - tally.shown) +
                    " more damaged records skipped (the first " + std::to_string(tally.shown) +
                    " are shown)");
    }
    // Nothing readable at all is most likely another kind of file, such as
    // a controller's card export.
    if (tally.records == 0 && tally.damaged > 0 && tally.text_form) {
      console_.Warn(file + ": no line of it is a terminal capture record, so it is not a "
                    "capture file; a controller's card export goes in with `tervolin import " +
                    file + "`");
    }
    if (!stream.status().ok() && g_signal == 0) {
      console_.Fail(Status(stream.status().code(),
                           stream.status().message() + "; the " + std::to_string(tally.records) +
                               " cards before it are taken, the rest of it is not read"));
      ++unread_files_;
    }
  }

  void ReportSchema(const SchemaCheck& schema) {
    for (const std::string& missing : schema.missing) {
      const bool added =
          std::find(schema.added.begin(), schema.added.end(), missing) != schema.added.end();
      console_.Warn("the database has no " + missing +
                    (added ? "; added it"
                           : std::string("; the ") +
                                 (missing == "table CardLoading" ? "loading rows" : "pump cards") +
                                 " are not stored (`tervolin init --upgrade` adds it)"));
    }
  }

  void Report(const IncomingCard& card, CardReport& r) {
    ++counts_.cards;
    for (const std::string& note : r.notes) {
      console_.Warn(card.label + " (" + r.line.time + "): " + note);
    }
    CardLine line;
    if (!r.refusal.empty()) {
      line.well = r.line.well;
      line.time = r.line.time;
      line.result = "refused";
      console_.Warn(card.label + ": " + r.refusal + "; not stored");
      ++counts_.refused;
    } else {
      line = std::move(r.line);
      const std::string name = line.well + " " + line.time;
      for (const std::string& box : r.boxes) console_.Warn(name + " (" + card.label + "): " + box);
      // The library's notice, in the command's words.
      if (r.analysis_refused) {
        console_.Warn(name + " (" + card.label + "): " + kSurfaceRefused);
      }
      line.result = CountTried(r, counts_);
      if (r.outcome == CardStore::kStored && !r.analysed && HasMotion(card.packet)) {
        console_.Warn(name +
                      ": not analysed (are the well's parameters in JingCS?); stored "
                      "without figures, `tervolin reanalyze` analyses it later");
      }
    }
    if (!options_.quiet) printer_->Print(line);
  }

  int Finish(bool file_missing, const IngestPipeline& pipeline) {
    nlohmann::json summary = {{"cards", counts_.cards},
                              {"analysed", counts_.analysed},
                              {"stored", counts_.stored},
                              {"already_stored", counts_.already},
                              {"refused", counts_.refused},
                              {"failed", counts_.failed},
                              {"damaged_records", counts_.damaged}};
    if (unread_files_ > 0) summary["files_not_read_whole"] = unread_files_;
    char text[256];
    std::snprintf(text, sizeof text,
                  "%zu cards: analysed %zu, stored %zu, already stored %zu, refused %zu, failed "
                  "%zu",
                  counts_.cards, counts_.analysed, counts_.stored, counts_.already, counts_.refused,
                  counts_.failed);
    std::string line = text;
    if (counts_.damaged > 0)
      line += "; " + std::to_string(counts_.damaged) + " damaged records skipped";
    if (unread_files_ > 0) {
      line += "; " + std::to_string(unread_files_) + " files not read to their end";
    }
    if (pipeline.unreachable()) {
      line += "; " + pipeline.unreachable_summary();
      summary["unreachable"] = pipeline.unreachable_summary();
    }
    if (g_signal != 0) {
      line += "; interrupted, the cards after these were not read";
      summary["interrupted"] = true;
    }
    if (options_.format == OutputFormat::kJson && !options_.quiet) {
      nlohmann::json counts = summary;
      printer_->Finish({{"counts", counts}});
    } else if (options_.format == OutputFormat::kCsv && !options_.quiet) {
      console_.err << line << "\n";
    } else {
      console_.out << line << "\n";
    }
    console_.out.flush();
    const bool all_done =
        !file_missing && unread_files_ == 0 && counts_.refused == 0 && counts_.failed == 0 && counts_.damaged == 0;
    return all_done ? kExitOk : kExitFailed;
  }

  const Console& console_;
  const IngestOptions& options_;
  Counts counts_;
  std::map<uint16_t, std::string> names_;  // device address -> well name (UTF-8, "" none)
  size_t unread_files_ = 0;  // inputs a read error ended early
  std::optional<CardPrinter> printer_;
};

}  // namespace

int RunIngest(const Console& console, const IngestOptions& options) {
  return Ingest(console, options).Run();
}

}  // namespace tervolin::app
