// A surface card's direction round its loop. Over a pumping cycle the
// rods carry more load up than down, so position against load runs
// clockwise; a card that runs the other way was written in reverse time
// order (some exports do) and is read backwards.
#ifndef TERVOLIN_PUMP_ORIENTATION_H_
#define TERVOLIN_PUMP_ORIENTATION_H_

#include <vector>

#include "tervolin/pump_card.h"

namespace tervolin::pump {

// Whether the loop of (position, load) in point order runs counter-
// clockwise, by more than a hundredth of its bounding box (a loop of
// almost no area, a parted rod's, keeps its order whatever its noise).
bool CounterClockwise(const std::vector<double>& position, const std::vector<double>& load);

// The input with its points in the opposite order and times mirrored,
// t' = t0 + t_last - t, so they still rise from the same first time.
PumpCardInput Reversed(const PumpCardInput& in);

}  // namespace tervolin::pump

#endif  // TERVOLIN_PUMP_ORIENTATION_H_
