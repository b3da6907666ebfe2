// A stored card analysed again, as `tervolin reanalyze` and the workers
// of tervolin.fleet both analyse the cards stored without an analysis (or
// of a well whose parameters changed): its card completed and analysed as
// GTCL_DLL analyses it (PrepareCard), its pump card and loading computed,
// and the rows that CardWriter::UpdateAnalyses updates. The reads and the
// updates are the caller's; these functions decide, so that every caller
// leaves the same rows and says the same of each card. Reentrant.
//
//   ReanalysisField field = ...;                      // once per run
//   auto packets = db->ReadPackets(keys);             // a page of cards
//   card[i] = StartReanalysis(stored[i], packets[i], field);
//   auto params = writer->WellParameters(WellsToRead(cards));
//   Reanalyse(stored[i], params, field, replace_pump, &card[i]);  // any thread
//   auto updated = writer->UpdateAnalyses(RowsToUpdate(cards));
//   FinishReanalysis(updated[k], &card[i]); counts.Add(card[i]);
#ifndef TERVOLIN_REANALYSIS_H_
#define TERVOLIN_REANALYSIS_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tervolin/card_writer.h"
#include "tervolin/database.h"
#include "tervolin/jing_param.h"
#include "tervolin/loading.h"
#include "tervolin/pump_card.h"
#include "tervolin/status.h"
#include "tervolin/visibility.h"
#include "tervolin/well_addresses.h"

namespace tervolin {

// What the command says of a card whose surface analysis gives no
// production (the library's notice that the card's figures cannot be
// analysed): its production is then its pump card's delivery.
inline constexpr char kSurfaceRefused[] =
    "the surface analysis gives no production for the card (its shape does not fit the well's "
    "model); its production is the pump card's delivery where it has one";

// What a reanalysis knows of the field, read once for a run.
struct ReanalysisField {
  // GT.cfg: each terminal address's well (GBK, as ReadJinghao gives it),
  // and the wells it names. A card whose packet's address GT.cfg does not
  // name is its well's own when GT.cfg does not name the well either (it
  // came by import).
  std::map<uint16_t, std::string> terminals;
  std::set<std::string> addressed_wells;  // GBK
  // JingCS by well (Database::ReadWellParameters): the pump card's well;
  // a well here whose parameters cannot be analysed keeps its cards as
  // they are.
  std::map<std::string, JingParam> pump_wells;
  // WellLoading by well (ReadLoadingWells).
  std::map<std::string, LoadingWell> loading_wells;
};

// terminals and addressed_wells from GT.cfg's wells.
TERVOLIN_EXPORT void SetReanalysisTerminals(const std::vector<WellAddressName>& wells,
                                            ReanalysisField* field);

enum class Reanalysed {
  kNotAnalysed,      // failed: its packet or its well's parameters kept it from analysis
  kToAnalyse,        // started: terminal_well's parameters are to be read
  kNotUpdated,       // failed: analysed, but another well's now, or without parameters
  kStillUnanalysed,  // analysed, and the analysis gives no figures: nothing to update
  kToUpdate,         // row holds the updates, its values encoded
  kUpdated,          // updated
  kUpdateFailed,     // its update failed (the warnings say why)
};

// A card on its way, and what is said of it.
struct CardReanalysis {
  std::string label;  // "well time"
  std::vector<std::string> warnings;  // each "well time: ..."
  Reanalysed state = Reanalysed::kNotAnalysed;
  std::string terminal_well;  // GBK: the well GT.cfg names its terminal
  // The card analysed (from kNotUpdated on) and its rows; row.card keeps
  // the RQ it is stored under, analysed_time the one PrepareCard gave it
  // (GBK), which is the one shown.
  CardToWrite row;
  std::string analysed_time;
  std::optional<PumpCardResult> pump;

  // Counted as failed: neither updated nor still unanalysed.
  bool failed() const {
    return state == Reanalysed::kNotAnalysed || state == Reanalysed::kNotUpdated ||
           state == Reanalysed::kUpdateFailed;
  }
};

// The card's packet as read (nullopt: table dly has none) against the
// field: kNotAnalysed with a warning for a packet that could not be read,
// is missing, or a well whose parameters cannot be analysed; else
// kToAnalyse with the packet in row and terminal_well named.
TERVOLIN_EXPORT CardReanalysis StartReanalysis(const StoredFigure& stored,
                                               const Result<std::optional<GTDATA>>& packet,
                                               const ReanalysisField& field);

// The wells whose parameters the started cards need, in their order.
TERVOLIN_EXPORT std::vector<std::string> WellsToRead(const std::vector<CardReanalysis>& cards);

// A started card analysed with its terminal's well's parameters (as
// CardWriter::WellParameters read them: params, or the failure that kept
// them from being read), its pump card (from field.pump_wells) and its
// loading computed and its rows encoded. replace_pump: the pump card
// stored before is of other parameters. Leaves a card not started alone.
TERVOLIN_EXPORT void Reanalyse(const StoredFigure& stored,
                               const Result<std::map<std::string, JingParam>>& params,
                               const ReanalysisField& field, bool replace_pump,
                               CardReanalysis* card);

// The rows of the cards to update, in their order, for UpdateAnalyses.
TERVOLIN_EXPORT std::vector<const CardToWrite*> RowsToUpdate(
    const std::vector<CardReanalysis>& cards);

// A card to update, once its update's outcome is known.
TERVOLIN_EXPORT void FinishReanalysis(const Status& updated, CardReanalysis* card);

struct ReanalysisCounts {
  size_t cards = 0, updated = 0, still_unanalysed = 0, failed = 0;
  void Add(const CardReanalysis& card) {
    ++cards;
    if (card.failed()) {
      ++failed;
    } else if (card.state == Reanalysed::kStillUnanalysed) {
      ++still_unanalysed;
    } else {
      ++updated;
    }
  }
};

// The row of a computed loading.
TERVOLIN_EXPORT CardLoadingRow CardLoadingRowOf(const Loading& loading, std::string well,
                                                std::string time);

// The stored card's loading row: input as it gave pump, well the well's
// WellLoading data (null: none). The card's times are the decoder's and
// the tubing-head pressure the well record's; a unit or grades that do not
// fit the card are left out. nullopt when no loading can be computed.
TERVOLIN_EXPORT std::optional<CardLoadingRow> StoredCardLoading(const PumpCardInput& input,
                                                                const PumpCardResult& pump,
                                                                const LoadingWell* well,
                                                                std::string well_name,
                                                                std::string time);

}  // namespace tervolin

#endif  // TERVOLIN_REANALYSIS_H_
