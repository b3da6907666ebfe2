// The time of each point of a card that carries positions only (a Figure):
// inverted from the decoder's harmonic position rule, snapped to the
// decoder's whole ticks, or equal steps.
#ifndef TERVOLIN_PUMP_CARD_TIMING_H_
#define TERVOLIN_PUMP_CARD_TIMING_H_

#include <vector>

#include "tervolin/pump_card.h"

namespace tervolin::pump {

// Point times over one period for positions w (fractions of the stroke, in
// time order) known to within resolution (the table holds a millimetre of
// the stroke: 1 / (1000 x stroke)). Times start at 0, never decrease and
// stay below the period.
//
// kHarmonic: the decoder's rule position = (1 - cos 2 pi t / T) / 2 read
// backwards. Near the turning points a position's rounding moves its time
// by a large share of a step (the rule is flat there), so only the points
// whose time the rounding moves by under a twentieth of a step are timed
// from their position; when those times fall on whole ticks of some cycle
// of n..4n ticks (the decoder's 1..4 ticks per point) every point gets its
// tick, the others by the gaps that fit their positions best; otherwise
// the points between are spaced evenly between their timed neighbours.
// kEqualSteps: equal steps. kAuto: the decoder's ticks when they fit, else
// equal steps (positions measured at a controller's equal time steps).
std::vector<double> CardTimes(const std::vector<double>& w, double period, double resolution,
                              CardTiming timing);

}  // namespace tervolin::pump

#endif  // TERVOLIN_PUMP_CARD_TIMING_H_
