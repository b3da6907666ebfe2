// Gross and net plunger strokes, fillage and the two load levels of a pump
// card.
#include "strokes.h"

#include <algorithm>

namespace tervolin::pump {
namespace {

// Takes its own copy because nth_element reorders it. For an even count, nth_element leaves the
// smaller half in front of mid, so the largest of those is the lower middle value: {4, 1, 3, 2}
// gives (2 + 3) / 2 = 2.5.
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  const size_t mid = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + static_cast<long>(mid), v.end());
  if (v.size() % 2 == 1) return v[mid];
  const double upper = v[mid];
  return (*std::max_element(v.begin(), v.begin() + static_cast<long>(mid)) + upper) / 2;
}

// Median load of the points from `from` to `to` (round the cycle) whose
// share of the stroke lies in [lo, hi]; widening to [0, wide] and then to
// every point of the run when fewer than two qualify.
double LevelOf(const std::vector<PumpCardPoint>& p, size_t from, size_t to, double gross, double lo,
               double hi, double wide) {
  const size_t n = p.size();
  // Shares run 0 to 1 for positions measured from the lowest, so -1..2 takes the whole run; its
  // negative start also marks the last try, which returns even with a single load.
  for (const auto& [a, b] : {std::pair{lo, hi}, std::pair{0.0, wide}, std::pair{-1.0, 2.0}}) {
    std::vector<double> loads;
    for (size_t k = from;; k = NextPoint(k, n)) {
      const double share = gross > 0 ? p[k].position_m / gross : 0;
      if (share >= a && share <= b) loads.push_back(p[k].load_n);
      // Tested after the point is taken, so both ends count and from == to still reads one point.
      if (k == to) break;
    }
    if (loads.size() >= 2 || a < 0) return Median(std::move(loads));
  }
  return 0;
}

}  // namespace

std::optional<double> CrossingPosition(const std::vector<PumpCardPoint>& points, size_t from,
                                       size_t to, double level, Crossing crossing, Walk walk,
                                       int persist) {
  const size_t n = points.size();
  const bool backward = walk == Walk::kBackward, falling = crossing == Crossing::kFalling;
  auto step = [&](size_t k) { return backward ? PrevPoint(k, n) : NextPoint(k, n); };
  auto past = [&](size_t k) {
    return falling ? points[k].load_n < level : points[k].load_n > level;
  };
  // The look-ahead stops at `to`, so a crossing close to the end of the walk needs fewer than
  // `persist` points to confirm it.
  auto stays = [&](size_t k) {
    for (int i = 0; i < persist && k != to; ++i) {
      k = step(k);
      if (!past(k)) return false;
    }
    return true;
  };
  if (past(from) && stays(from)) return points[from].position_m;
  for (size_t prev = from, k = step(from); prev != to; prev = k, k = step(k)) {
    if (!past(k) || !stays(k)) continue;
    const double l0 = points[prev].load_n, l1 = points[k].load_n;
    const double x0 = points[prev].position_m, x1 = points[k].position_m;
    // Loads 14 then 6 against level 10 give f = 0.5, so positions 2.0 and 1.6 put the crossing at
    // 1.8.
    const double f = l1 != l0 ? std::clamp((level - l0) / (l1 - l0), 0.0, 1.0) : 1.0;
    return x0 + f * (x1 - x0);
  }
  return std::nullopt;
}

StrokeReading ReadStrokes(const std::vector<PumpCardPoint>& points) {
  StrokeReading r;
  const size_t n = points.size();
  // Strict comparisons keep the first of equal extremes. The points must not be empty, since index
  // 0 is read below regardless.
  for (size_t k = 0; k < n; ++k) {
    if (points[k].position_m < points[r.bottom].position_m) r.bottom = k;
    if (points[k].position_m > points[r.top].position_m) r.top = k;
  }
  const double lowest = points[r.bottom].position_m;
  r.gross_m = points[r.top].position_m - lowest;
  r.upstroke_load_n = LevelOf(points, r.bottom, r.top, r.gross_m, 0.30, 0.80, 1.0);
  // The band sits near the bottom so that a load falling late, say at 40 % of the stroke, has
  // already reached its lower level there.
  r.downstroke_load_n = LevelOf(points, r.top, r.bottom, r.gross_m, 0.02, 0.12, 0.25);
  if (r.gross_m <= 0) return r;
  const double mid = (r.upstroke_load_n + r.downstroke_load_n) / 2;
  if (r.upstroke_load_n <= r.downstroke_load_n) return r;  // no load transfer at all
  // With levels of 20 and 4 kN the midpoint is 12 kN; a lasting fall through it 1.8 m above the
  // lowest point of a 3 m stroke gives a fillage of 0.6.
  const std::optional<double> at = CrossingPosition(points, r.top, r.bottom, mid, Crossing::kFalling, Walk::kForward, 2);
  r.net_m = at ? std::clamp(*at - lowest, 0.0, r.gross_m) : 0;
  r.fillage = r.net_m / r.gross_m;
  return r;
}

// Two thresholds keep jitter from adding strokes: shares 0, 0.8, 0.7, 0.8, 0.1 count once, because
// the count rearms only below 0.25.
int CountStrokes(const std::vector<double>& position) {
  if (position.empty()) return 0;
  const auto [lo_it, hi_it] = std::minmax_element(position.begin(), position.end());
  const double lo = *lo_it, travel = *hi_it - lo;
  if (!(travel > 0)) return 0;
  const size_t n = position.size();
  const size_t start = static_cast<size_t>(lo_it - position.begin());
  int strokes = 0;
  bool low = true;
  // Starting at the lowest point makes the initial low state true wherever the record begins; i =
  // n comes back to that point.
  for (size_t i = 1; i <= n; ++i) {
    const double x = (position[(start + i) % n] - lo) / travel;
    if (low && x > 0.75) {
      ++strokes;
      low = false;
    } else if (!low && x < 0.25) {
      low = true;
    }
  }
  return strokes;
}

}  // namespace tervolin::pump
