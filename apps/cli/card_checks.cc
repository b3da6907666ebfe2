// CheckCapturedCard: the library's time, stroke and well checks, worded
// for ingest's per-card lines.
#include "cli/card_checks.h"

#include "tervolin/card_time.h"
#include "tervolin/pump_card.h"
#include "tervolin/well_check.h"

namespace tervolin::app {

// Decides whether a captured card is stored and words the reason; an empty text means no
// objection. CheckCapturedCard goes from test time to motion to well parameters and returns at the
// first refusal, while notes let the card through. CardShapeProblem judges the decoded points on
// its own, and HasMotion separates a card with nothing to analyse from one with impossible
// figures.
bool HasMotion(const GTDATA& packet) { return packet.Stroke100 > 0 && packet.Rate100 > 0; }

std::string CardShapeProblem(const Figure& card) {
  if (card.PointCount < kMinPumpCardPoints) {
    return "the card has " + std::to_string(card.PointCount) + " points; a card has " +
           std::to_string(kMinPumpCardPoints) + " to " + std::to_string(kMaxCardPoints);
  }
  // The largest load a terminal's word can carry, hundredths of a kN.
  constexpr float kTopLoad = 65520;
  bool flat_top = true;
  // A single load below the top clears the flag and ends the loop, so a card that touches the
  // limit only in places passes.
  for (int i = 0; i < card.PointCount && flat_top; ++i) flat_top = card.Points[i].F >= kTopLoad;
  if (flat_top) {
    return "every load is at the top of the load range (655.2 kN): the load cell is saturated "
           "or not connected";
  }
  return {};
}

CardCheck CheckCapturedCard(const GTDATA& packet, const JingParam* well, std::time_t now) {
  CardCheck check;
  const TestTime time = TestTimeOf(packet);
  if (packet.Year > 99) {  // the tables hold 20yy
    check.refusal = "the test time's year " + std::to_string(time.year) + " lies beyond 2099";
    return check;
  }
  if (Status real = CheckTestTime(time); !real.ok()) {
    check.refusal = "the test time " + real.message();
    return check;
  }
  if (IsAheadOfClock(time, now)) {
    check.notes.push_back(
        "the test time is more than a day after this host's clock; stored, but never taken as "
        "the field's newest card");
  }
  // The packet holds hundredths: a Stroke100 of 300 is a stroke of 3.0.
  const double stroke = packet.Stroke100 / 100.0, rate = packet.Rate100 / 100.0;
  // Tested first, so a missing stroke or rate earns only a note; figures that are present but fail
  // CheckStroke refuse the card.
  if (!HasMotion(packet)) {
    check.notes.push_back(CheckStroke(stroke, rate).message() +
                          "; stored without figures");
  } else if (Status motion = CheckStroke(stroke, rate); !motion.ok()) {
    check.refusal = motion.message();
    return check;
  }
  if (well != nullptr) {
    if (Status plausible = CheckWellPlausible(*well); !plausible.ok()) {
      check.refusal = "its well's parameters cannot be analysed (" + plausible.message() +
                      "): import them right with `tervolin wells import` and ingest again";
    }
  }
  return check;
}

}  // namespace tervolin::app
