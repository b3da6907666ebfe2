// tervolin export: stored cards back out, as CSV or JSON.
#include "card_output.h"
#include "commands.h"
#include "folder.h"
#include "read_cards.h"

namespace tervolin::app {

// Prints the stored cards that the filter selects. The folder's settings are checked first, so a
// bad folder ends the command before any card is read. No match gives a warning, yet the output is
// still finished with its count and the exit code is success.
int RunExport(const Console& console, const ExportOptions& options) {
  Result<FolderSettings> settings = ReadFolderSettings();
  if (!settings.ok()) return console.Fail(settings.status());
  Result<FigureList> cards = ReadCards(options.filter);
  if (!cards.ok()) return console.Fail(cards.status());
  CardPrinter printer(console.out, options.format, 4);
  size_t count = 0;
  for (const FigureS* c = cards->get(); c != nullptr; c = c->next) {
    CardLine line = LineOfCard(*c);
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
