// FieldReader: what the viewer shows, read from the working folder's
// database (Setting.ini) through the library's statement API
// (tervolin::Database, values always bound) on connections of its own,
// so that reads run side by side, a failure comes back as a Status, and
// nothing shows a box or writes log.txt. The legacy exports it still
// calls (GT.cfg, the classic chart) hold one lock.
#ifndef TERVOLIN_APPS_SERVE_FIELD_READER_H_
#define TERVOLIN_APPS_SERVE_FIELD_READER_H_

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "field/loading_fields.h"
#include "tervolin/database.h"
#include "tervolin/jing_param.h"
#include "tervolin/loading.h"
#include "tervolin/pump_card.h"
#include "tervolin/records.h"
#include "tervolin/status.h"
#include "serve/well_status.h"

namespace tervolin::serve {

// The figures of one stored card (texts UTF-8).
struct CardFigures {
  std::string time;  // "YYYY-MM-DD HH:MM:SS"
  double stroke_m = 0;
  double rate_spm = 0;
  double theoretical_m3d = 0;  // llcl
  double production_m3d = 0;   // cl
  double efficiency = 0;       // cl / llcl, 0 when not analysed
  double max_load_kn = 0;
  double min_load_kn = 0;
  bool analysed = false;  // llcl above the analysed mark
  // From table PumpCard, when ingest stored the card's pump card.
  std::optional<double> fillage;  // 0..1
  std::string pump_condition;     // a stable name of tervolin/pump_card.h
  std::optional<double> confidence;        // of pump_condition, 0..1
  std::optional<double> displacement_m3d;  // the pump's, from its net stroke
  std::optional<double> fluid_load_kn;
  std::optional<double> gross_stroke_m;  // the plunger's travel, and its net
  std::optional<double> net_stroke_m;
  // Surface card area (work per stroke), when the card's points were read.
  std::optional<double> card_area_kn_m;
};

// One row of the wells page.
struct WellSummary {
  std::string name;
  std::string address;  // "HIGH:LOW" from GT.cfg, empty when it has none
  std::optional<CardFigures> last;
  int cards_24h = 0;  // cards in the 24 h up to the field's newest card
  WellStatus status;  // over its recent cards
  std::vector<CardFigures> recent;  // those cards, oldest first (times and pump figures)
  // From the newest card's row of CardLoading, where it has one: the
  // highest rod loading (modified Goodman, 1 at the limit), the gearbox's
  // (peak torque / rating) and the fluid level above the pump, m.
  std::optional<double> rod_loading, gearbox_loading, fluid_level_m;
};

struct FieldSummary {
  std::vector<WellSummary> wells;
  std::string newest;  // time of the field's newest card, empty without cards
  StatusSettings settings;
};

// One point of a card for plotting: polished rod position and load.
struct PlotPoint {
  double position_m = 0;
  double load_kn = 0;
};

// What the diagnosis read from a card: its call, the runner-up, what else
// is present and the measurements that decided.
struct CardDiagnosis {
  std::string condition;  // stable names
  double confidence = 0;
  std::string runner_up;
  double runner_up_confidence = 0;
  std::vector<std::string> also_present;
  struct Evidence {
    std::string name, unit, condition;
    double value = 0, threshold = 0;
    bool supports = false;
  };
  std::vector<Evidence> evidence;
  // The call is the stored one; stale: the library reads the card
  // otherwise now (it was stored by an earlier analysis), so what decided
  // the stored call is not shown: reanalysing the card stores it anew.
  bool stale = false;
  struct Doubt {
    std::string name, unit;  // unit: kN or kN/m
    double card_value = 0, record_value = 0;
  };
  std::vector<Doubt> doubts;
  // The rod string against the card, kN and kN/m; fitted: an assumed
  // string was fitted to the card.
  bool rods_fitted = false;
  double rod_weight_kn = 0, assumed_rod_weight_kn = 0, card_rod_weight_kn = 0;
  double rod_stiffness_kn_m = 0, assumed_rod_stiffness_kn_m = 0;
  double parted_depth_m = 0;
  double incomplete_fill = 0, fluid_pound = 0, gas_interference = 0;
};

// One card with its points.
struct CardDetail {
  CardFigures figures;
  std::vector<PlotPoint> surface;
  std::vector<PlotPoint> pump;  // plunger position and load; empty without parameters
  // The stored call of the card with what decided it (read from the card
  // by the same path that stored it); none without parameters.
  std::optional<CardDiagnosis> diagnosis;
  // What the card says about the well's loading (rods, intake, power),
  // computed with the diagnosis; none without parameters.
  std::optional<Loading> loading;
};

// Whether a list of cards comes with each card's surface card area.
enum class CardAreas { kLeftOut, kRead };

// A well's cards over a period; truncated: more exist than are listed.
struct PeriodCards {
  std::vector<CardFigures> cards;
  bool truncated = false;
};

class FieldReader {
 public:
  // Loads GT.cfg of the current directory for the addresses; it is read
  // again whenever it changes.
  FieldReader();
  ~FieldReader();
  FieldReader(const FieldReader&) = delete;
  FieldReader& operator=(const FieldReader&) = delete;

  // Every well with cards, with its newest card and its status over its
  // recent cards, plus the wells of GT.cfg that have none; at most kMaxWells.
  // The recent cards are read again only for the wells whose window of
  // cards changed since the last call with the same window (a new card,
  // a new pump card or another call in it), so a change of a few wells
  // costs a few wells' reading.
  Result<FieldSummary> Wells(const StatusSettings& settings = {});

  // The cards of a well with from <= time <= to (padded times), in time
  // order, at most kMaxCardsPerList. With CardAreas::kRead, their points
  // are read for the card area (which costs as much again as the rest)
  // and left out.
  Result<PeriodCards> Cards(const std::string& well, const std::string& from, const std::string& to,
                         CardAreas areas = CardAreas::kLeftOut);

  // Whether GT.cfg names the well.
  bool HasAddress(const std::string& well);
  // The wells of GT.cfg whose names differ from this one in letter case
  // only ("k-104" for "K-104").
  std::vector<std::string> WellsLike(const std::string& well);

  // The newest card time of a well (or of the field, for an empty name);
  // kNotFound when it has none.
  Result<std::string> LatestTime(const std::string& well);

  // One card with its points; kNotFound when there is none.
  Result<CardDetail> Card(const std::string& well, const std::string& time);
  // The JingCS columns of a well that were assumed rather than given
  // (TervolinWell), and for people what they are; none for a well whose
  // every value was given, or a field without the table.
  std::vector<std::string> WellAssumed(const std::string& well);
  std::string WellAssumedText(const std::string& well);


  // The card's picture ("png" or "svg"): its surface and pump card, or
  // GTVIEW_DLL's chart when classic is set or the well has no parameters
  // for a pump card.
  Result<std::string> CardImage(const std::string& well, const std::string& time,
                                const std::string& ext, bool classic);

 private:
  // Lends a connection of the pool to read (a fresh one when none is
  // idle); one whose read failed is dropped, so the next read opens anew.
  template <typename Read>
  auto WithDatabase(Read&& read) -> decltype(read(std::declval<Database&>()));
  // The surface card areas of cards, from their points.
  void AddCardAreas(const std::string& well, const std::string& from, const std::string& to,
                    std::vector<CardFigures>& cards);
  // The card as the library's record, points included.
  Result<Figure> Record(const std::string& well, const std::string& time);
  // The card's row of table PumpCard; none when it has none or the table
  // cannot be read (a card ingested before PumpCard existed).
  std::optional<PumpCardRow> StoredPumpCard(const std::string& well, const std::string& time);
  // GT.cfg's wells, read again when the file changed.
  std::map<std::string, std::string> Addresses();
  // A well's loading data from table WellLoading (kNotFound: none, or a
  // folder made before the table).
  Result<LoadingWellText> WellLoadingText(const std::string& well);
  // A well's parameters from JingCS, read again when GT.cfg changed
  // (`wells import` writes both); kNotFound for a well without.
  Result<JingParam> WellParameters(const std::string& well);
  // The card's surface card and its stored pump card (else one computed
  // anew), as DrawPumpCardPlot takes them.
  Result<std::pair<PumpCardInput, PumpCardResult>> PumpCardOf(
      const std::string& well, const Figure& card, const std::optional<PumpCardRow>& stored);
  // What the card says of the well's loading, on the well's own data.
  std::optional<Loading> CardLoading(const std::string& well, const PumpCardInput& input,
                                     const PumpCardResult& now);

  // The steps of Wells: the wells with cards (their newest cards and the
  // marks of their windows, by field.wells' index), the loading of each
  // newest card, the wells of GT.cfg without cards, and the recent cards
  // of the wells whose window changed.
  Result<std::vector<std::string>> AddWellsWithCards(const std::map<std::string, std::string>& addresses,
                                           const std::string& horizon, FieldSummary& field);
  void AddNewestLoadings(const std::string& horizon, FieldSummary& field);
  Status AddRecentCardsOfWindow(const std::vector<std::string>& marks, const std::string& horizon,
                                FieldSummary& field);

  // Each well's recent cards as last read for a window of cards, with the
  // mark of the window they were read under (its first and last card
  // times, how many cards and pump cards it holds and a sum over their
  // calls): the same mark, the same recent cards.
  struct KnownWindow {
    std::map<std::string, std::string> marks;
    std::map<std::string, std::vector<CardFigures>> recent;
    uint64_t used = 0;
  };
  std::mutex known_mu_;  // held through a reading of the wells
  std::map<int, KnownWindow> known_;  // by window_cards, the last few asked
  uint64_t known_uses_ = 0;

  std::mutex legacy_mu_;  // the legacy exports: GT.cfg and the classic chart
  std::mutex pool_mu_;
  std::vector<std::unique_ptr<Database>> idle_;  // connections not in use
  std::mutex gt_mu_;
  bool gt_loaded_ = false;
  std::optional<std::pair<std::filesystem::file_time_type, uintmax_t>> gt_stamp_;
  std::map<std::string, std::string> addresses_;  // well name -> "HIGH:LOW"
  std::optional<std::map<std::string, JingParam>> parameters_;  // by well, once read
};

// Figures of a card record (texts converted from GBK).
CardFigures FiguresOf(const Figure& card);

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_FIELD_READER_H_
