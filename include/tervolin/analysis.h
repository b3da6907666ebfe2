// The card analysis as a plain function: the theoretical displacement, the
// production and the pump efficiency of one card against its well, the
// same figures GTCL_DLL writes into a card, without the database, the
// message box or any process-wide state. Reentrant: any number of threads
// may analyse at once.
#ifndef TERVOLIN_ANALYSIS_H_
#define TERVOLIN_ANALYSIS_H_

#include <string>

#include "tervolin/legacy/jing_param.h"
#include "tervolin/legacy/records.h"
#include "tervolin/status.h"
#include "tervolin/visibility.h"

namespace tervolin {

// What the analysis of one card gives. Single precision, as the card's
// llcl, cl and bx hold it.
struct CardAnalysis {
  float theoretical_m3_per_day = 0;  // llcl: the pump's theoretical displacement
  float production_m3_per_day = 0;   // cl: the production the card shows
  float efficiency = 0;              // bx: production / theoretical, 0 when theoretical <= 0
  // The analysis could not use the card (fewer than 73 points, or corners
  // that put a crank position outside the stroke), or a point is not a
  // finite number, or the card has no or an
  // impossible stroke length or rate, or it gives a production below 0 or
  // well above what the pump displaces; production and efficiency are then
  // 0.
  bool refused = false;
  // UTF-8, empty when not refused: "功图参数有误，请重新获得" where the
  // analysis refused the card, else the cause (CheckStroke's message, or
  // the production with CheckWellPlausible's message when the well fails it).
  std::string refusal;
};

// Analyses card against well. The stroke rate and length are the card's
// (chongci, chongcheng) where they are above 0, else the well's (n, sl);
// GTCL_DLL puts the packet's into the card first, so the same card and
// well give the same bits here as there, except where this refuses a
// production GTCL_DLL stores (see refused). The card is always analysed: its
// own llcl, cl and bx are not read. Fails with kInvalidArgument only for a
// PointCount outside 0..kMaxCardPoints.
TERVOLIN_EXPORT Result<CardAnalysis> Analyse(const Figure& card, const JingParam& well);

}  // namespace tervolin

#endif  // TERVOLIN_ANALYSIS_H_
