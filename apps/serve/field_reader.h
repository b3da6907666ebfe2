// FieldReader: what the viewer shows, read through the library's
// ReadDataBaseF from the working folder's database (Setting.ini), with
// statements built from checked, quoted values only. The exports are
// called one at a time, so every read holds one lock.
#ifndef TERVOLIN_APPS_SERVE_FIELD_READER_H_
#define TERVOLIN_APPS_SERVE_FIELD_READER_H_

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tervolin/records.h"
#include "tervolin/status.h"
#include "serve/connection_pool.h"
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
  std::vector<CardFigures> recent;  // those cards, oldest first (time, productions, pump figures)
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

// One card with its points.
struct CardDetail {
  CardFigures figures;
  std::vector<PlotPoint> surface;
  std::vector<PlotPoint> pump;  // plunger position and load; empty without parameters
};

struct FigureListFree {
  void operator()(FigureS* list) const;
};
using FigureList = std::unique_ptr<FigureS, FigureListFree>;

class FieldReader {
 public:
  // Loads GT.cfg of the current directory for the addresses.
  FieldReader();
  ~FieldReader();
  FieldReader(const FieldReader&) = delete;
  FieldReader& operator=(const FieldReader&) = delete;

  // Every well with cards, with its newest card and its status over its
  // recent cards, plus the wells of GT.cfg that have none; at most kMaxWells.
  Result<FieldSummary> Wells(const StatusSettings& settings = {});

  // The cards of a well with from <= time <= to (padded times), in time
  // order, at most kMaxCardsPerList; *truncated says whether more exist.
  // Their points are read for the card area and left out.
  Result<std::vector<CardFigures>> Cards(const std::string& well, const std::string& from,
                                         const std::string& to, bool* truncated);

  // Whether GT.cfg names the well.
  bool HasAddress(const std::string& well) const { return addresses_.count(well) != 0; }
  // The wells of GT.cfg whose names differ from this one in letter case
  // only ("k-104" for "K-104").
  std::vector<std::string> WellsLike(const std::string& well) const;

  // The newest card time of a well (or of the field, for an empty name);
  // kNotFound when it has none.
  Result<std::string> LatestTime(const std::string& well);

  // One card with its points; kNotFound when there is none.
  Result<CardDetail> Card(const std::string& well, const std::string& time);

  // The card's picture ("png" or "svg"): its surface and pump card, or
  // GTVIEW_DLL's chart when classic is set or the well has no parameters
  // for a pump card.
  Result<std::string> CardImage(const std::string& well, const std::string& time,
                                const std::string& ext, bool classic);

 private:
  // Runs a UTF-8 statement through ReadDataBaseF; a message box of the
  // library (other than "no rows") makes it a kDatabase failure.
  Result<FigureList> Run(const std::string& statement);
  // The card as the library's record; the lock must be held.
  Result<FigureList> Record(const std::string& well, const std::string& time);

  std::mutex mu_;
  ConnectionPool connections_;  // for what the exports do not read
  std::vector<std::string> boxes_;
  std::map<std::string, std::string> addresses_;  // well name -> "HIGH:LOW"
};

// Figures of a card record (texts converted from GBK).
CardFigures FiguresOf(const Figure& card);

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_FIELD_READER_H_
