// The rules, one per kind of advice, each over the well's history: an
// advice when the history calls for it, else none.
#ifndef TERVOLIN_ADVICE_RULES_H_
#define TERVOLIN_ADVICE_RULES_H_

#include <optional>
#include <vector>

#include "advice/card_figures.h"

namespace tervolin::advice {

std::optional<Advice> StopAndInspectAdvice(const WellHistory& h);
std::optional<Advice> NoDataAdvice(const WellHistory& h);
std::optional<Advice> PumpChangeAdvice(const WellHistory& h);
std::optional<Advice> PumpingOffAdvice(const WellHistory& h);
std::optional<Advice> GasInterferenceAdvice(const WellHistory& h);
std::optional<Advice> TaggingAdvice(const WellHistory& h);
std::vector<Advice> LoadingAdvice(const WellHistory& h);

// How far a pump card's load passes the stroke's level at the end of the
// stroke where the plunger strikes: below the downstroke level at the
// bottom (bottom), above the upstroke level at the top, N; nullopt for a
// card with too few points or no stroke.
std::optional<double> StrikeLoad(const std::vector<PumpCardPoint>& points, bool bottom);

// The work of a pump card over its fluid load and gross stroke: the share
// of the stroke's liquid a tight, full pump would lift; nullopt without
// points, stroke or load.
std::optional<double> WorkShare(const AdviceCard& card);

}  // namespace tervolin::advice

#endif  // TERVOLIN_ADVICE_RULES_H_
