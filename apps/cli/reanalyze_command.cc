// tervolin reanalyze: cards stored without an analysis (llcl at or below
// the analysed mark, e.g. stored before their well had parameters) are
// analysed again through GTCL_DLL with their stored packet and their
// Figure rows updated.
#include <cstdio>
#include <map>

#include "cli/card_output.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "field/card_filter.h"
#include "field/folder_settings.h"
#include "field/well_params.h"
#include "tervolin/card_rules.h"
#include "tervolin/database.h"
#include "tervolin/exports.h"
#include "tervolin/gbk.h"
#include "tervolin/owned.h"
#include "tervolin/well_check.h"

namespace tervolin::app {
namespace {

std::string Number(float v) {
  char text[48];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(v));
  return text;
}

}  // namespace

int RunReanalyze(const Console& console, const CardFilter& filter) {
  Result<std::unique_ptr<Database>> db = OpenFolderDatabase();
  if (!db.ok()) return console.Fail(db.status());
  CardFilter unanalysed_cards = filter;
  unanalysed_cards.not_analysed_only = true;
  Result<std::vector<StoredFigure>> cards = (*db)->ReadCards(unanalysed_cards);
  if (!cards.ok()) return console.Fail(cards.status());
  ReadGTP();
  // A well whose parameters cannot be would only give impossible figures.
  std::map<std::string, JingParam> params;
  if (auto read = ReadWellParameters(**db); read.ok()) params = std::move(*read);
  CardPrinter printer(console.out, OutputFormat::kTable, 4);
  size_t total = 0, updated = 0, unanalysed = 0, failed = 0;
  BoxCollector boxes;
  for (const StoredFigure& c : *cards) {
    ++total;
    const std::string label = c.well + " " + c.time;
    Result<std::optional<GTDATA>> packet = (*db)->ReadPacket(c.well, c.time);
    if (!packet.ok()) {
      console.Warn(label + ": " + packet.status().message() + "; not analysed");
      ++failed;
      continue;
    }
    if (!*packet) {
      console.Warn(label + ": its packet is not in table dly; not analysed");
      ++failed;
      continue;
    }
    if (auto p = params.find(c.well); p != params.end()) {
      if (Status plausible = CheckWellPlausible(p->second); !plausible.ok()) {
        console.Warn(label + ": its well's parameters cannot be analysed (" +
                     plausible.message() + "); not analysed");
        ++failed;
        continue;
      }
    }
    GTDLY node;
    static_cast<GTDATA&>(node) = **packet;
    node.next = nullptr;
    Figure card = c.card;
    card.llcl = 0;
    card.cl = 0;
    boxes.Take();
    const OwnedFigureList result(GTCL_DLL(&node, &card).Card);
    CardLine line = LineOfCard(*result);
    const bool same_well = result->ID == c.card.ID;
    for (const std::string& box : boxes.Take()) console.Warn(label + ": " + box);
    if (!same_well) {
      console.Warn(label + ": GT.cfg now names the card's terminal " + line.well + "; not updated");
      ++failed;
      continue;
    }
    if (!IsAnalysed(card)) {
      line.result = "not analysed";
      ++unanalysed;
    } else {
      Status s = (*db)->Execute("UPDATE Figure SET llcl = ?, cl = ? WHERE ID = ? AND RQ = ?",
                                {Number(card.llcl), Number(card.cl), c.well, c.time});
      if (s.ok()) {
        line.result = "updated";
        ++updated;
      } else {
        console.Warn(label + ": " + s.message());
        line.result = "failed";
        ++failed;
      }
    }
    printer.Print(line);
  }
  console.out << total << " cards without an analysis: updated " << updated
              << ", still not analysed " << unanalysed << ", failed " << failed << "\n";
  return failed == 0 ? kExitOk : kExitFailed;
}

}  // namespace tervolin::app
