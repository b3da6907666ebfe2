// tervolin export: stored cards back out, as CSV or JSON.
#include <algorithm>

#include "cli/card_output.h"
#include "cli/commands.h"
#include "cli/read_cards.h"
#include "field/folder_settings.h"
#include "field/pump_rows.h"
#include "tervolin/gbk.h"

namespace tervolin::app {

int RunExport(const Console& console, const ExportOptions& options) {
  Result<FolderSettings> settings = ReadFolderSettings();
  if (!settings.ok()) return console.Fail(settings.status());
  Result<FigureList> cards = ReadCards(options.filter);
  if (!cards.ok()) return console.Fail(cards.status());
  const std::map<std::string, PumpFigures> pump = ReadPumpFigures(options.filter);
  size_t width = 4;
  for (const FigureS* c = cards->get(); c != nullptr; c = c->next) {
    width = std::max(width, GbkToUtf8(c->ID.str()).size());
  }
  CardPrinter printer(console.out, options.format, width);
  size_t count = 0;
  for (const FigureS* c = cards->get(); c != nullptr; c = c->next) {
    CardLine line = LineOfCard(*c);
    if (auto p = pump.find(line.well + '\n' + line.time); p != pump.end()) line.pump = p->second;
    line.with_points = options.points;
    printer.Print(line);
    ++count;
  }
  printer.Finish({{"count", count}});
  if (count == 0) console.Warn("no stored card matches");
  return kExitOk;
}

}  // namespace tervolin::app
