// Surface cards of simulated wells: a well's rod string and pump in one of
// the named pump conditions, at equal time steps over one cycle, with
// measurement noise.
#ifndef TERVOLIN_APPS_CLI_CARD_MODEL_H_
#define TERVOLIN_APPS_CLI_CARD_MODEL_H_

#include <random>
#include <string>
#include <vector>

#include "tervolin/jing_param.h"
#include "tervolin/status.h"

namespace tervolin::app {

// The conditions simulate mixes, with their shares of the wells.
struct ConditionShare {
  const char* name;
  double share;
};
const std::vector<ConditionShare>& ConditionMix();

// Polished rod loads in N at `points` equal time steps from the bottom of
// the stroke, for the well (JingParam in SI units) pumping at its sl and n.
// rng draws the variation and noise: the same state gives the same card.
Result<std::vector<double>> SimulateLoads(const JingParam& well, const std::string& condition,
                                          int points, std::mt19937_64& rng);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_CLI_CARD_MODEL_H_
