// The compressed words a field terminal sends for a card, made from a card:
// the inverse of ZipdataCode. Simulators and tests use it to produce what a
// terminal would send. Reentrant; no process-wide state.
#ifndef TERVOLIN_CARD_WORDS_H_
#define TERVOLIN_CARD_WORDS_H_

#include <cstdint>
#include <vector>

#include "tervolin/legacy/records.h"
#include "tervolin/status.h"
#include "tervolin/visibility.h"

namespace tervolin {

// One point as a terminal samples it.
struct WordPoint {
  float load = 0;  // hundredths of a kN, 0..65520 (sent in steps of 16)
  int ticks = 1;   // 1..4 ticks since the point before; for the first point,
                   // the gap from the last point of the cycle back to it
};

// One word per point: the load rounded to its 12-bit code, the tick gap in
// bits 13-12, bit 14 set (the low byte sent as it is). Fails with
// kInvalidArgument for no points, more than kMaxCardPoints, a load that is
// not finite or lies outside 0..65520, or ticks outside 1..4.
TERVOLIN_EXPORT Result<std::vector<uint16_t>> EncodeWords(const std::vector<WordPoint>& points);

// A card's points, in time order with positions made by the harmonic rule
// the decoder uses (rising from the bottom to the top, falling after), back
// into words. Each point's time follows from its position; the cycle is
// taken as 1 to 4 ticks per point, whichever reproduces the positions
// best, so a card sampled at equal times comes back exactly. Decoding the
// words gives the loads within 8 (half a step of 16) and each position
// within half a tick of the cycle. Fails as EncodeWords does, and when the
// points are too unevenly spaced in time for gaps of 1 to 4 ticks.
TERVOLIN_EXPORT Result<std::vector<uint16_t>> EncodeCard(const CardPoint* points, int count);

}  // namespace tervolin

#endif  // TERVOLIN_CARD_WORDS_H_
