// The plunger strokes and the load levels read from a pump card.
#ifndef TERVOLIN_PUMP_STROKES_H_
#define TERVOLIN_PUMP_STROKES_H_

#include <cstddef>
#include <optional>
#include <vector>

#include "tervolin/pump_card.h"

namespace tervolin::pump {

struct StrokeReading {
  size_t bottom = 0, top = 0;    // points of the lowest and the highest position
  double gross_m = 0;            // highest - lowest position
  double net_m = 0;              // travel left below the downstroke's midpoint fall
  double fillage = 0;            // net / gross, 0..1
  double upstroke_load_n = 0;    // median upstroke load, 30 % to 80 % of the stroke
  double downstroke_load_n = 0;  // median downstroke load, 2 % to 12 % of the stroke
};

// Points in time order over one cycle, positions measured from the lowest
// (at least kMinPumpCardPoints points). The upstroke runs from the lowest
// point to the highest, the downstroke from the highest back round to the
// lowest. The net stroke ends where the downstroke load falls through the
// midpoint of the two levels and stays below it for the next two points;
// at the top already below it, the net stroke is the gross stroke; never
// below it, 0.
StrokeReading ReadStrokes(const std::vector<PumpCardPoint>& points);

// How many strokes a polished rod's positions in time order hold: the
// rises from below a quarter of the travel to above three quarters, round
// the cycle from the lowest point (a card is one).
int CountStrokes(const std::vector<double>& position);

// DiagnosePumpCard with the strokes already read from the result's points
// (null: read them).
void Diagnose(const PumpDiagnosisInput& input, const StrokeReading* strokes,
              PumpCardResult* result);

// Index of the point after k round the cycle of n points.
inline size_t NextPoint(size_t k, size_t n) { return k + 1 < n ? k + 1 : 0; }
inline size_t PrevPoint(size_t k, size_t n) { return k > 0 ? k - 1 : n - 1; }

// Which way the load crosses a level: to above it, or to below it.
enum class Crossing { kRising, kFalling };
// Which way round the cycle the points are walked: forward or backward in time.
enum class Walk { kForward, kBackward };

// Where the load first crosses level walking from point `from` to point
// `to` round the cycle, and the next `persist` points on the way must stay
// past it (noise does not count). Returns the position (m) of the
// crossing, interpolated between the two points that straddle it;
// `from`'s position when it is already past; nothing when the load never
// crosses.
std::optional<double> CrossingPosition(const std::vector<PumpCardPoint>& points, size_t from,
                                       size_t to, double level, Crossing crossing, Walk walk,
                                       int persist = 0);

}  // namespace tervolin::pump

#endif  // TERVOLIN_PUMP_STROKES_H_
