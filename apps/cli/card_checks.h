// What ingest checks of a captured card before the library takes it: the
// test time a real moment, the stroke and rate what a pumping unit does,
// and its well's parameters those of a well that can exist. The library
// itself stores what it is given; these keep impossible figures out of the
// field.
#ifndef TERVOLIN_APPS_CLI_CARD_CHECKS_H_
#define TERVOLIN_APPS_CLI_CARD_CHECKS_H_

#include <ctime>
#include <string>
#include <vector>

#include "tervolin/jing_param.h"
#include "tervolin/records.h"

namespace tervolin::app {

struct CardCheck {
  std::string refusal;             // why the card is not stored; empty: store it
  std::vector<std::string> notes;  // what to tell about a card that is stored
};

// well: the card's well's parameters, null when JingCS has none (the card
// is then stored unanalysed, as always). A time more than a day after now
// and a card without stroke or rate are stored with a note.
CardCheck CheckCapturedCard(const GTDATA& packet, const JingParam* well, std::time_t now);

// Why a decoded card is no card at all, or empty: fewer points than a card
// has (a one-word record), or every load at the top of the load range (a
// load cell saturated or not connected reads 655.2 kN throughout).
std::string CardShapeProblem(const Figure& card);

// Whether the packet carries a stroke length and a rate (else the analysis
// has nothing to work with, whatever the well).
bool HasMotion(const GTDATA& packet);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_CLI_CARD_CHECKS_H_
