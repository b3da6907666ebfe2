/*
 * Takes cards the caller has already read through the ingest pipeline into the database, prints a
 * line for each and closes with the totals. Run opens the writer, feeds the cards in order and
 * passes each report to Report, which adds to the counts and causes that Finish prints, so Finish
 * comes last. A database that cannot be opened does not end the run: the pipeline is told why and
 * is still run over the cards.
 */
#include "cli/store_road.h"

#include <algorithm>
#include <cstdio>

#include "cli/ingest_pipeline.h"
#include "field/folder_settings.h"
#include "tervolin/card_writer.h"
#include "tervolin/loading_data.h"
#include "tervolin/reanalysis.h"

namespace tervolin::app {
StoreRoad::StoreRoad(const Console& console, OutputFormat format, bool quiet, size_t batch,
                     std::map<std::string, JingParam> params, CauseSummary* causes)
    : console_(console),
      format_(format),
      quiet_(quiet),
      batch_(batch),
      params_(std::move(params)),
      causes_(causes) {}

StoreRoad::~StoreRoad() = default;

void StoreRoad::Run(std::vector<RoadCard>& cards) {
  size_t width = 4;
  std::map<uint16_t, std::string> wells;  // by device address, as the cards name them
  for (const RoadCard& c : cards) {
    width = std::max(width, c.well.size());
    // Refused cards name no well here, and emplace keeps the first name when an address comes
    // again.
    if (c.refusal.empty()) wells.emplace(c.packet.Addr, c.well);
  }
  // Made once: a later Run keeps the first one's column width, even if its well names are longer.
  if (!printer_) printer_.emplace(console_.out, format_, width);

  std::unique_ptr<CardWriter> writer;
  std::string unreachable_why;
  Result<FolderSettings> settings = ReadFolderSettings();
  if (!settings.ok()) {
    unreachable_why = settings.status().message();
  } else if (auto opened = CardWriter::Open(settings->pDb, settings->pDba); opened.ok()) {
    writer = std::move(*opened);
    const SchemaCheck& schema = writer->schema();
    for (const std::string& missing : schema.missing) {
      // What was added on opening is still listed as missing, so the warning looks in both lists
      // to say which it was.
      const bool added =
          std::find(schema.added.begin(), schema.added.end(), missing) != schema.added.end();
      console_.Warn("the database has no " + missing +
                    (added ? "; added it"
                           : std::string("; the ") +
                                 (missing == "table CardLoading" ? "loading rows" : "pump cards") +
                                 " are not stored"));
    }
  } else {
    unreachable_why = opened.status().message();
  }
  PipelineOptions options;
  options.batch = batch_;
  options.command = "import";
  // A failure here is passed over: loading_wells keeps its default and the import goes on.
  if (Result<std::unique_ptr<Database>> db = OpenFolderDatabase(); db.ok()) {
    options.loading_wells = ReadLoadingWells(**db);
  }
  // The writer pointer is null when the database could not be opened. The pipeline does not own
  // it, and the name lookup refers to the local wells map, so both are declared before it.
  IngestPipeline pipeline(
      writer.get(),
      [&wells](uint16_t addr) {
        auto at = wells.find(addr);
        return at == wells.end() ? std::string() : at->second;
      },
      params_, options, [this](const std::string& m) { console_.Warn(m); });
  if (!writer) pipeline.Unreachable(unreachable_why);
  std::vector<std::unique_ptr<CardWriter>> finders;
  // A writer exists only if the settings were read, so settings can be dereferenced here.
  if (writer) finders = OpenFinders(settings->pDb, settings->pDba, pipeline.finders_wanted());
  pipeline.set_finders(Pointers(finders));
  // Two cursors over the same cards: next is the one to feed, reported the one the coming report
  // belongs to. They match only while reports come back one per card and in feeding order.
  size_t next = 0, reported = 0;
  pipeline.Run(
      [&](IncomingCard* in) {
        if (next == cards.size()) return false;
        // `| head`: stop once the reader has gone; what is stored stays.
        const size_t batch = batch_ == 0 ? 1 : batch_;
        if (next > 0 && next % batch == 0 && console_.OutputClosed()) return false;
        const RoadCard& c = cards[next++];
        in->packet = c.packet;
        in->words.clear();
        if (c.card) {
          // Copied, not moved, so the caller's cards keep their figures.
          in->decoded = std::make_unique<Figure>(*c.card);
        } else {
          in->decoded.reset();  // refused below: never decoded nor analysed
        }
        in->label = c.label;
        in->well = c.well;
        in->replace = c.replace;
        in->refusal = c.refusal;
        // A card without a figure must carry a refusal; a reason it already has is kept.
        if (!c.card && in->refusal.empty()) in->refusal = "the card could not be read";
        return true;
      },
      [&](const IncomingCard&, CardReport& report) { Report(cards[reported++], report); });
}

void StoreRoad::Report(const RoadCard& c, CardReport& r) {
  ++counts_.cards;
  CardLine line;
  if (!r.refusal.empty()) {
    line.well = c.well.empty() ? "?" : c.well;
    line.time = c.time;
    line.result = c.conflict ? "conflict" : "refused";
    causes_->Add(r.refusal + (c.conflict ? "" : "; not stored"), c.label);
    // Conflicts are counted apart, so the refused total leaves them out.
    ++(c.conflict ? counts_.conflicts : counts_.refused);
  } else {
    line = std::move(r.line);
    if (line.well.empty()) line.well = c.well, line.time = c.time;  // not tried
    const std::string name = c.well + " " + c.time;
    for (const std::string& box : r.boxes) causes_->Add(box, name + " (" + c.label + ")");
    line.result = CountTried(r, counts_);
    // Only a card stored by this run counts as replaced; with any other outcome the result from
    // CountTried stands.
    if (c.replace && r.outcome == CardStore::kStored) line.result = "replaced", ++counts_.replaced;
    line.assumed = c.assumed;
    if (r.analysis_refused) {
      causes_->Add(kSurfaceRefused, name);
    }
    // What remains here was stored without figures and without a refusal by the analysis, which
    // has its own cause above.
    if (r.outcome == CardStore::kStored && !r.analysed && !r.analysis_refused) {
      causes_->Add("not analysed: its well has no parameters in JingCS; stored without figures "
                   "(`tervolin wells add` gives them, then `tervolin reanalyze`)",
                   name);
    }
  }
  if (!quiet_) printer_->Print(line);
}

void StoreRoad::Finish(const std::vector<std::string>& extra_clauses,
                       const nlohmann::json& extra_keys) {
  // Without an earlier Run there is no printer yet, and the JSON form needs one to write its
  // counts.
  if (!printer_) printer_.emplace(console_.out, format_, 4);
  char text[256];
  // The buffer is ample: six counts of 20 digits and 62 fixed characters make 182.
  std::snprintf(text, sizeof text,
                "%zu cards: analysed %zu, stored %zu, already stored %zu, refused %zu, failed %zu",
                counts_.cards, counts_.analysed, counts_.stored, counts_.already, counts_.refused,
                counts_.failed);
  std::string line = text;
  if (counts_.conflicts > 0) {
    line += "; " + std::to_string(counts_.conflicts) + " conflicts (the stored cards kept)";
  }
  if (counts_.replaced > 0) line += "; " + std::to_string(counts_.replaced) + " replaced";
  for (const std::string& clause : extra_clauses) line += "; " + clause;
  causes_->Tell(console_);
  nlohmann::json counts = {{"cards", counts_.cards},     {"analysed", counts_.analysed},
                           {"stored", counts_.stored},   {"already_stored", counts_.already},
                           {"refused", counts_.refused}, {"failed", counts_.failed},
                           {"conflicts", counts_.conflicts}, {"replaced", counts_.replaced}};
  // An extra key with the name of a count above replaces it.
  for (const auto& [key, value] : extra_keys.items()) counts[key] = value;
  // JSON carries the counts inside its document, and CSV sends the line to the error stream so
  // that the output holds rows only. When quiet, either format gets the plain line on the output.
  if (format_ == OutputFormat::kJson && !quiet_) {
    printer_->Finish({{"counts", counts}});
  } else if (format_ == OutputFormat::kCsv && !quiet_) {
    console_.err << line << "\n";
  } else {
    console_.out << line << "\n";
  }
}

}  // namespace tervolin::app
