// tervolin reanalyze: cards stored without an analysis (llcl at or below
// the analysed mark, e.g. stored before their well had parameters) are
// analysed again through GTCL_DLL and their Figure rows updated.
#include <cstdio>

#include "cli/card_output.h"
#include "cli/commands.h"
#include "cli/read_cards.h"
#include "field/card_filter.h"
#include "field/folder_settings.h"
#include "field/sql_literal.h"
#include "tervolin/database.h"
#include "tervolin/exports.h"
#include "tervolin/gbk.h"

namespace tervolin::app {
namespace {

constexpr float kAnalysedMark = 1e-07f;

// The unpadded time text table dly keys its rows by, from the padded one.
std::optional<std::string> PacketTime(const std::string& padded) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (std::sscanf(padded.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6) {
    return std::nullopt;
  }
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%d-%d %d:%d:%d", y, mo, d, h, mi, s);
  return std::string(text);
}

std::string Number(float v) {
  char text[48];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(v));
  return text;
}

}  // namespace

int RunReanalyze(const Console& console, const CardFilter& filter) {
  Result<std::unique_ptr<Database>> db = OpenFolderDatabase();
  if (!db.ok()) return console.Fail(db.status());
  Result<FigureList> cards = ReadCards(filter, "llcl <= 1e-07");
  if (!cards.ok()) return console.Fail(cards.status());
  ReadGTP();
  CardPrinter printer(console.out, OutputFormat::kTable, 4);
  size_t total = 0, updated = 0, unanalysed = 0, failed = 0;
  BoxCollector boxes;
  for (FigureS* c = cards->get(); c != nullptr; c = c->next) {
    ++total;
    const std::string well = GbkToUtf8(c->ID.str());
    const std::string time = GbkToUtf8(c->RQ.str());
    const std::string label = well + " " + time;
    const std::optional<std::string> packet_time = PacketTime(time);
    GTDLY* packet = nullptr;
    if (packet_time) {
      const std::string statement = "SELECT ID, str FROM dly WHERE ID = " + *QuoteLiteral(well) +
                                    " AND timedata = " + *QuoteLiteral(*packet_time);
      packet = ReadDataBase(CString(Utf8ToGbk(statement)));
    }
    boxes.Take();
    if (packet == nullptr) {
      console.Warn(label + ": its packet is not in table dly; not analysed");
      ++failed;
      continue;
    }
    Figure card = *c;
    card.llcl = 0;
    card.cl = 0;
    GTResult result = GTCL_DLL(packet, &card);
    FreePacketList(packet);
    CardLine line = LineOfCard(*result.Card);
    const bool same_well = result.Card->ID == c->ID;
    FreeFigureList(result.Card);
    for (const std::string& box : boxes.Take()) console.Warn(label + ": " + box);
    if (!same_well) {
      console.Warn(label + ": GT.cfg now names the card's terminal " + line.well + "; not updated");
      ++failed;
      continue;
    }
    if (card.llcl <= kAnalysedMark) {
      line.result = "not analysed";
      ++unanalysed;
    } else {
      Status s = (*db)->Execute("UPDATE Figure SET llcl = ?, cl = ? WHERE ID = ? AND RQ = ?",
                                {Number(card.llcl), Number(card.cl), well, time});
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
