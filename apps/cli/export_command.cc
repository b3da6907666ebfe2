// tervolin export: stored cards back out, as CSV or JSON.
#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "cli/card_output.h"
#include "cli/commands.h"
#include "cli/condition_json.h"
#include "cli/read_cards.h"
#include "field/folder_settings.h"
#include "field/pump_rows.h"
#include "field/well_marks.h"
#include "field/well_condition_rows.h"
#include "tervolin/whole_file.h"

namespace tervolin::app {

int RunExport(const Console& console, const ExportOptions& options) {
  Result<FolderSettings> settings = ReadFolderSettings();
  if (!settings.ok()) return console.Fail(settings.status());
  Result<std::vector<StoredFigure>> cards = ReadStoredCards(options.filter);
  if (!cards.ok()) return console.Fail(cards.status());
  const std::map<std::string, PumpFigures> pump = ReadPumpFigures(options.filter);
  size_t width = 4;
  for (const StoredFigure& c : *cards) width = std::max(width, c.well.size());
  // What was assumed of each well, given with each of its cards.
  std::map<std::string, WellMarks> marks;
  if (Result<std::unique_ptr<Database>> db = OpenFolderDatabase(); db.ok()) {
    if (auto read = ReadWellMarks(**db); read.ok()) marks = std::move(*read);
  }
  // To a file, written whole once made (a failed export leaves none).
  const bool to_file = !options.output.empty() && options.output != "-";
  std::ostringstream file_text;
  std::ostream& out = to_file ? static_cast<std::ostream&>(file_text) : console.out;
  CardPrinter printer(out, options.format, width);
  size_t count = 0;
  std::set<std::string> wells;
  for (const StoredFigure& c : *cards) {
    CardLine line = LineOfCard(c);
    wells.insert(line.well);
    if (auto p = pump.find(line.well + '\n' + line.time); p != pump.end()) line.pump = p->second;
    line.with_points = options.points;
    if (auto m = marks.find(line.well); m != marks.end()) line.assumed = m->second.assumed;
    printer.Print(line);
    ++count;
  }
  nlohmann::json summary = {{"count", count}};
  if (options.format == OutputFormat::kJson) {
    // Each exported well's condition over its recent cards (all of its
    // stored cards, not only the exported ones).
    // as of one moment: the field's newest card, as the viewer and
    // `tervolin well` take it, or --at.
    nlohmann::json conditions = nlohmann::json::object();
    if (Result<std::unique_ptr<Database>> db = OpenFolderDatabase(); db.ok()) {
      Result<ReferenceMoment> moment = ReferenceNow(**db, options.at);
      if (!moment.ok()) return console.Fail(moment.status());
      for (const std::string& well : wells) {
        Result<WellConditionSummary> s = RecentWellCondition(**db, well, moment->now_s, moment->source == "--at" ? moment->time : "");
        if (s.ok()) conditions[well] = ConditionJson(*s);
      }
      summary["as_of"] = {{"time", moment->time}, {"source", moment->source}};
    }
    summary["conditions"] = conditions;
  }
  printer.Finish(summary);
  if (to_file) {
    if (Status written = WriteWholeFile(options.output, file_text.str()); !written.ok()) {
      return console.Fail(written);
    }
    console.out << "wrote " << options.output << ": " << count << " cards\n";
  }
  if (count == 0) console.Warn("no stored card matches");
  return kExitOk;
}

}  // namespace tervolin::app
