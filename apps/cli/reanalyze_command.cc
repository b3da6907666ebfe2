// tervolin reanalyze: cards stored without an analysis (llcl at or below
// the analysed mark, e.g. stored before their well had parameters) are
// analysed again as GTCL_DLL analyses them (PrepareCard), and their Figure
// rows updated with their pump cards stored, a card at a time in one
// transaction (CardWriter::UpdateAnalysis).
#include <cstdio>

#include "cli/card_output.h"
#include "cli/commands.h"
#include "cli/read_cards.h"
#include "field/card_filter.h"
#include "field/folder_settings.h"
#include "field/pump_rows.h"
#include "field/sql_literal.h"
#include "field/well_params.h"
#include "tervolin/card_writer.h"
#include "tervolin/database.h"
#include "tervolin/exports.h"
#include "tervolin/gbk.h"
#include "tervolin/pump_card.h"
#include "tervolin/well_check.h"

namespace tervolin::app {
namespace {

// The same bound as the "llcl <= 1e-07" text that selects the cards in RunReanalyze; change both
// together, or a card could be selected again after it was counted as updated.
constexpr float kAnalysedMark = 1e-07f;

// The unpadded time text table dly keys its rows by, from the padded one.
std::optional<std::string> PacketTime(const std::string& padded) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  // All six numbers must be read, or there is no key to look up. "2024-03-05 07:08:09" becomes
  // "2024-3-5 7:8:9"; only the year keeps four digits.
  if (std::sscanf(padded.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6) {
    return std::nullopt;
  }
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%d-%d %d:%d:%d", y, mo, d, h, mi, s);
  return std::string(text);
}

}  // namespace

// Walks the selected cards one by one: finds the packet in dly, analyses a copy of the row, and
// writes it back only when the new llcl passes the mark. A card that cannot be updated is counted
// as failed or still not analysed, and the next one is tried.
int RunReanalyze(const Console& console, const CardFilter& filter) {
  Result<std::unique_ptr<Database>> db = OpenFolderDatabase();
  if (!db.ok()) return console.Fail(db.status());
  Result<FigureList> cards = ReadCards(filter, "llcl <= 1e-07");
  if (!cards.ok()) return console.Fail(cards.status());
  ReadGTP();
  Result<FolderSettings> settings = ReadFolderSettings();
  if (!settings.ok()) return console.Fail(settings.status());
  Result<std::unique_ptr<CardWriter>> opened = CardWriter::Open(settings->pDb, settings->pDba);
  if (!opened.ok()) return console.Fail(opened.status());
  std::unique_ptr<CardWriter> writer = std::move(*opened);
  std::map<std::string, JingParam> pump_wells;
  // Unreadable parameters do not stop the run: the map stays empty, so the plausibility check and
  // the pump cards are skipped for all wells.
  if (auto params = ReadWellParameters(**db); params.ok()) pump_wells = std::move(*params);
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
      // Both key values go in as UTF-8 and the whole statement is turned to GBK, the encoding the
      // list's ID and RQ are in.
      packet = ReadDataBase(CString(Utf8ToGbk(statement)));
    }
    boxes.Take();
    if (packet == nullptr) {
      console.Warn(label + ": its packet is not in table dly; not analysed");
      ++failed;
      continue;
    }
    // A well whose parameters cannot be would only give impossible figures.
    if (auto p = pump_wells.find(well); p != pump_wells.end()) {
      if (Status plausible = CheckWellPlausible(p->second); !plausible.ok()) {
        FreePacketList(packet);
        console.Warn(label + ": its well's parameters cannot be analysed (" +
                     plausible.message() + "); not analysed");
        ++failed;
        continue;
      }
    }
    // As GTCL_DLL analyses it, then its Figure row and pump card updated
    // in one transaction.
    CardToWrite row;
    // Only the head of the list is used, and it must be copied before the list is freed.
    row.packet = *packet;
    FreePacketList(packet);
    row.card = *c;
    // With the old values cleared, an analysis that sets no llcl leaves 0, which is below 1e-07
    // and so counts as not analysed.
    row.card.llcl = 0;
    row.card.cl = 0;
    const CString name = ReadJinghao(row.packet.Addr);
    Result<std::map<std::string, JingParam>> params = writer->WellParameters({name.str()});
    const JingParam* jing = params.ok() ? &params->at(name.str()) : nullptr;
    PreparedCard prepared = PrepareCard(row.packet, name.str(), jing, &row.card);
    CardLine line = LineOfCard(row.card);
    for (const std::string& box : prepared.messages) console.Warn(label + ": " + box);
    // The name comes from the packet's address, the ID from the stored row. When they differ, the
    // figures were worked out under another well's name, so they must not be written to this row.
    if (name != c->ID) {
      console.Warn(label + ": GT.cfg now names the card's terminal " + line.well + "; not updated");
      ++failed;
      continue;
    }
    if (prepared.no_parameters) {
      console.Warn(label + ": " + params.status().message() + "; not updated");
      ++failed;
      continue;
    }
    if (row.card.llcl <= kAnalysedMark) {
      line.result = "not analysed";
      ++unanalysed;
    } else {
      if (auto pump_well = pump_wells.find(well); pump_well != pump_wells.end()) {
        Result<PumpCardInput> input = PumpCardInputFromFigure(row.card, pump_well->second);
        Result<PumpCardResult> pump =
            input.ok() ? ComputePumpCard(*input) : Result<PumpCardResult>(input.status());
        // A pump card that cannot be computed only costs a warning: row.pump is left unset here
        // and the Figure row is still updated.
        if (pump.ok()) {
          row.pump = PumpCardToRow(*pump, well, time);
          line.pump = FiguresOf(*pump);
        } else {
          console.Warn(label + ": no pump card: " + pump.status().message());
        }
      }
      row.card.RQ = c->RQ;  // the row as it is keyed
      Status s = writer->UpdateAnalysis(row);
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
  // Each card adds to exactly one of the three outcomes, so they sum to total. Cards still not
  // analysed do not make the exit code a failure.
  console.out << total << " cards without an analysis: updated " << updated
              << ", still not analysed " << unanalysed << ", failed " << failed << "\n";
  return failed == 0 ? kExitOk : kExitFailed;
}

}  // namespace tervolin::app
