// The analysis entry's stores, shared with the message panel.
#ifndef TERVOLIN_ANALYSIS_GTCL_DLL_H_
#define TERVOLIN_ANALYSIS_GTCL_DLL_H_

#include "tervolin/records.h"

namespace tervolin {

// Stores the packet in dly under the card's ID, the card in Figure and its
// curve in GTCureData, in this order. Each store reports its own failure
// and one failure does not stop the next.
void SaveResults(const GTDLY& packet, const Figure& card);

// Pump efficiency: production over theoretical production, 0 when the
// latter is not above 0.
float PumpEfficiency(float q_theory, float q_actual);

}  // namespace tervolin

#endif  // TERVOLIN_ANALYSIS_GTCL_DLL_H_
