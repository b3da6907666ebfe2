// The road of ingest (IngestPipeline) for cards that come as a packet and
// a Figure rather than as terminal words: each card analysed as GTCL_DLL
// analyses it on the workers and stored with its pump card through
// CardWriter, in batches of one transaction each, a batch that does not
// commit stored again card by card. The outcome of each card is what the
// writer says became of it, counted and printed as ingest prints its
// cards.
#ifndef TERVOLIN_APPS_CLI_STORE_ROAD_H_
#define TERVOLIN_APPS_CLI_STORE_ROAD_H_

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/card_counts.h"
#include "cli/cause_summary.h"
#include "cli/card_output.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "tervolin/jing_param.h"
#include "tervolin/records.h"

namespace tervolin::app {

struct CardReport;

struct RoadCard {
  GTDATA packet{};
  std::unique_ptr<Figure> card;  // as GTCL_DLL takes it
  std::string well;              // UTF-8
  std::string time;              // padded test time
  std::string label;             // where it came from, for messages
  std::string refusal;           // set: not tried, counted refused with this reason
  std::vector<std::string> assumed;  // its well's assumed JingCS columns
  bool conflict = false;  // refused because another card holds its well and time
  bool replace = false;   // it replaces another card stored under its well and time
};

using RoadCounts = CardCounts;

class StoreRoad {
 public:
  // params: the wells' parameters for their pump cards, by name. causes:
  // where the cards' warnings go, told once per cause by Finish.
  StoreRoad(const Console& console, OutputFormat format, bool quiet, size_t batch,
            std::map<std::string, JingParam> params, CauseSummary* causes);
  ~StoreRoad();
  StoreRoad(const StoreRoad&) = delete;
  StoreRoad& operator=(const StoreRoad&) = delete;

  // Stores the cards, printing a line for each.
  void Run(std::vector<RoadCard>& cards);
  const RoadCounts& counts() const { return counts_; }
  // The causes, then the counts line ("N cards: analysed ..., failed N"
  // and the extra clauses), as ingest ends; the JSON form puts the counts
  // (with extra keys) beside the cards.
  void Finish(const std::vector<std::string>& extra_clauses, const nlohmann::json& extra_keys);

 private:
  void Report(const RoadCard& c, CardReport& report);

  const Console& console_;
  OutputFormat format_;
  bool quiet_;
  size_t batch_;
  std::map<std::string, JingParam> params_;
  CauseSummary* causes_;
  RoadCounts counts_;
  std::optional<CardPrinter> printer_;
};

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_CLI_STORE_ROAD_H_
