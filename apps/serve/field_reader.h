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
#include <vector>

#include "tervolin/database.h"
#include "tervolin/jing_param.h"
#include "tervolin/pump_card.h"
#include "tervolin/records.h"
#include "tervolin/status.h"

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
};

// One row of the wells page.
struct WellSummary {
  std::string name;
  std::string address;  // "HIGH:LOW" from GT.cfg, empty when it has none
  std::optional<CardFigures> last;
  int cards_24h = 0;  // cards in the 24 h up to the field's newest card
};

struct FieldSummary {
  std::vector<WellSummary> wells;
  std::string newest;  // time of the field's newest card, empty without cards
};

// One point of a card for plotting: polished rod position and load.
struct PlotPoint {
  double position_m = 0;
  double load_kn = 0;
};

// One card with its points.
struct CardDetail {
  CardFigures figures;
  std::vector<PlotPoint> surface;
};

class FieldReader {
 public:
  // Loads GT.cfg of the current directory for the addresses; it is read
  // again whenever it changes.
  FieldReader();
  ~FieldReader();
  FieldReader(const FieldReader&) = delete;
  FieldReader& operator=(const FieldReader&) = delete;

  // Every well with cards, with its newest card, plus the wells of GT.cfg
  // that have none; at most kMaxWells.
  Result<FieldSummary> Wells();

  // The cards of a well with from <= time <= to (padded times), in time
  // order, at most kMaxCardsPerList; *truncated says whether more exist.
  Result<std::vector<CardFigures>> Cards(const std::string& well, const std::string& from,
                                         const std::string& to, bool* truncated);

  // Whether GT.cfg names the well.
  bool HasAddress(const std::string& well);

  // The newest card time of a well; kNotFound when it has none.
  Result<std::string> LatestTime(const std::string& well);

  // One card with its points; kNotFound when there is none.
  Result<CardDetail> Card(const std::string& well, const std::string& time);

  // The card's picture ("png" or "svg"): its surface and pump card, or
  // GTVIEW_DLL's chart when classic is set or the well has no parameters
  // for a pump card.
  Result<std::string> CardImage(const std::string& well, const std::string& time,
                                const std::string& ext, bool classic);

 private:
  class Connection;
  // Runs a statement (UTF-8, values bound) on a connection of the pool.
  Result<QueryResult> Query(const std::string& sql, const std::vector<std::string>& params);
  // The card as the library's record, points included.
  Result<Figure> Record(const std::string& well, const std::string& time);
  // GT.cfg's wells, read again when the file changed.
  std::map<std::string, std::string> Addresses();
  // A well's parameters from JingCS, read again when GT.cfg changed
  // (`wells import` writes both); kNotFound for a well without.
  Result<JingParam> WellParameters(const std::string& well);
  // The card's surface card and its stored pump card (else one computed
  // anew), as DrawPumpCardPlot takes them.
  Result<std::pair<PumpCardInput, PumpCardResult>> PumpCardOf(const std::string& well,
                                                               const Figure& card);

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
