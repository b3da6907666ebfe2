// tervolin export: stored cards back out, as CSV or JSON.
#include "cli/card_output.h"
#include "cli/commands.h"
#include "cli/read_cards.h"
#include "field/folder_settings.h"
#include "field/pump_rows.h"

namespace tervolin::app {

int RunExport(const Console& console, const ExportOptions& options) {
  Result<FolderSettings> settings = ReadFolderSettings();
  if (!settings.ok()) return console.Fail(settings.status());
  Result<CardList> cards = ReadCards(options.filter);
  if (!cards.ok()) return console.Fail(cards.status());
  const std::map<std::string, PumpFigures> pump = ReadPumpFigures(options.filter);
  CardPrinter printer(console.out, options.format, 4);
  size_t count = 0;
  for (const FigureS* c = cards->head(); c != nullptr; c = c->next) {
    CardLine line = LineOfCard(*c);
    if (auto p = pump.find(line.well + '\n' + line.time); p != pump.end()) {
      line.fillage = static_cast<float>(p->second.fillage);
      line.condition = p->second.condition;
    }
    line.result = "stored";
    line.with_points = options.points;
    printer.Print(line);
    ++count;
  }
  printer.Finish({{"count", count}});
  if (count == 0) console.Warn("no stored card matches");
  return kExitOk;
}

}  // namespace tervolin::app
