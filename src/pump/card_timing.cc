#include "card_timing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

namespace tervolin::pump {
namespace {

// The decoder takes pi as 3.14159; its cards come back to their own times
// only with the same figure.
constexpr double kDecoderPi = 3.14159;
// A point is timed from its position when its rounding moves its time by
// at most this share of a step; the tick fit then allows a quarter tick.
constexpr double kTimedShareOfStep = 0.05;
constexpr double kTickTolerance = 0.25;

double HarmonicPosition(double phase) { return (1 - std::cos(2 * kDecoderPi * phase)) / 2; }

// The share of the cycle each point lies at by its position, and whether
// its rounding leaves that share good to kTimedShareOfStep of a step.
struct Phases {
  std::vector<double> phase;  // 0..1, upstroke below a half
  std::vector<bool> timed;
};

Phases ReadPhases(const std::vector<double>& w, double resolution) {
  const size_t n = w.size();
  Phases p{std::vector<double>(n), std::vector<bool>(n)};
  const auto [lo_it, hi_it] = std::minmax_element(w.begin(), w.end());
  const size_t bottom = static_cast<size_t>(lo_it - w.begin());
  const size_t top = static_cast<size_t>(hi_it - w.begin());
  const double lo = *lo_it, hi = *hi_it;
  const double limit = kTimedShareOfStep / static_cast<double>(n);
  for (size_t k = 0; k < n; ++k) {
    const double x = std::clamp(w[k], 0.0, 1.0);
    // Round the cycle from the bottom to the top is the upstroke.
    const bool up = bottom <= top ? (k >= bottom && k <= top) : (k >= bottom || k <= top);
    const double u = std::min(std::acos(1 - 2 * x) / (2 * kDecoderPi), 0.5);
    p.phase[k] = up ? u : 1 - u;
    // d position / d phase = pi sin(2 pi phase) = 2 pi sqrt(w (1 - w)).
    const double slope = 2 * kDecoderPi * std::sqrt(x * (1 - x));
    p.timed[k] = w[k] != lo && w[k] != hi && resolution <= limit * slope;
  }
  return p;
}

// The decoder's tick of every point, for a cycle of m ticks, or nothing
// when the timed points do not fall on whole ticks or the gaps between
// them cannot be 1..4 ticks each.
std::optional<std::vector<long>> TicksFor(const std::vector<double>& w, const Phases& p, long m,
                                          double resolution) {
  const size_t n = w.size();
  std::vector<long> tick(n + 1, -1);
  tick[0] = 0;
  tick[n] = m;  // the first point of the next cycle
  for (size_t k = 1; k < n; ++k) {
    if (!p.timed[k]) continue;
    const double x = p.phase[k] * static_cast<double>(m);
    const double whole = std::round(x);
    if (std::fabs(x - whole) > kTickTolerance) return std::nullopt;
    tick[k] = static_cast<long>(whole);
  }
  // Between two ticked points, each point takes a gap of 1..4 ticks that
  // leaves the rest reachable and puts it nearest its position; of gaps
  // that fit its rounded position alike (either side of a turning point),
  // the one nearest an even spread between the two.
  size_t a = 0;
  while (a < n) {
    size_t b = a + 1;
    while (tick[b] < 0) ++b;
    const long span = tick[b] - tick[a];
    const long steps = static_cast<long>(b - a);
    if (span < steps || span > 4 * steps) return std::nullopt;
    for (size_t k = a + 1; k < b; ++k) {
      const long left = static_cast<long>(b - k);
      const long lo = std::max(tick[k - 1] + 1, tick[b] - 4 * left);
      const long hi = std::min(tick[k - 1] + 4, tick[b] - left);
      if (lo > hi) return std::nullopt;
      std::vector<double> miss;
      for (long c = lo; c <= hi; ++c) {
        miss.push_back(
            std::fabs(HarmonicPosition(static_cast<double>(c) / static_cast<double>(m)) - w[k]));
      }
      const double best_miss = *std::min_element(miss.begin(), miss.end());
      const double even = static_cast<double>(tick[a]) + static_cast<double>(span) *
                                                             static_cast<double>(k - a) /
                                                             static_cast<double>(steps);
      long best = lo;
      double best_off = 1e300;
      for (long c = lo; c <= hi; ++c) {
        if (miss[static_cast<size_t>(c - lo)] > best_miss + resolution) continue;
        const double off = std::fabs(static_cast<double>(c) - even);
        if (off < best_off) best = c, best_off = off;
      }
      tick[k] = best;
    }
    a = b;
  }
  tick.pop_back();
  return tick;
}

// The smallest cycle of n..4n ticks the card's timed points fit; a card
// that does not start at the bottom, or has too few timed points to tell,
// is not the decoder's.
std::optional<std::vector<double>> DecoderTimes(const std::vector<double>& w, const Phases& p,
                                                double resolution) {
  const size_t n = w.size();
  if (w[0] > resolution) return std::nullopt;
  const size_t timed = static_cast<size_t>(std::count(p.timed.begin(), p.timed.end(), true));
  if (timed < std::max<size_t>(4, n / 4)) return std::nullopt;
  for (long m = static_cast<long>(n); m <= 4 * static_cast<long>(n); ++m) {
    if (std::optional<std::vector<long>> ticks = TicksFor(w, p, m, resolution)) {
      std::vector<double> t(n);
      for (size_t k = 0; k < n; ++k) {
        t[k] = static_cast<double>((*ticks)[k]) / static_cast<double>(m);
      }
      return t;
    }
  }
  return std::nullopt;
}

// Timed points at their phase; the others spaced evenly between their
// timed neighbours round the cycle. Nothing when no point is timed.
std::optional<std::vector<double>> SpreadTimes(const Phases& p) {
  const size_t n = p.phase.size();
  std::vector<size_t> anchors;
  for (size_t k = 0; k < n; ++k) {
    if (p.timed[k]) anchors.push_back(k);
  }
  if (anchors.empty()) return std::nullopt;
  // Anchor times in index order, increasing (a phase below the one before
  // belongs to the next cycle).
  std::vector<double> at(anchors.size());
  for (size_t i = 0; i < anchors.size(); ++i) {
    at[i] = p.phase[anchors[i]];
    if (i > 0) {
      while (at[i] < at[i - 1] - 0.5) at[i] += 1;
      at[i] = std::max(at[i], at[i - 1]);
    }
  }
  std::vector<double> t(n);
  const double dn = static_cast<double>(n);
  size_t next = 0;  // first anchor at or after k
  for (size_t k = 0; k < n; ++k) {
    while (next < anchors.size() && anchors[next] < k) ++next;
    if (next < anchors.size() && anchors[next] == k) {
      t[k] = at[next];
      continue;
    }
    // Neighbours round the cycle: the last anchor a period back, the first
    // a period on.
    const double ia = next > 0 ? static_cast<double>(anchors[next - 1])
                               : static_cast<double>(anchors.back()) - dn;
    const double ta = next > 0 ? at[next - 1] : at.back() - 1;
    const double ib = next < anchors.size() ? static_cast<double>(anchors[next])
                                            : static_cast<double>(anchors.front()) + dn;
    const double tb = next < anchors.size() ? at[next] : at.front() + 1;
    t[k] = ta + (tb - ta) * (static_cast<double>(k) - ia) / (ib - ia);
  }
  const double t0 = t[0];
  const double latest = 1 - 0.5 / dn;
  double previous = 0;
  for (size_t k = 0; k < n; ++k) {
    previous = std::clamp(t[k] - t0, previous, latest);
    t[k] = previous;
  }
  return t;
}

}  // namespace

std::vector<double> CardTimes(const std::vector<double>& w, double period, double resolution,
                              CardTiming timing) {
  const size_t n = w.size();
  std::vector<double> t(n);
  for (size_t k = 0; k < n; ++k) t[k] = static_cast<double>(k) / static_cast<double>(n);
  if (timing != CardTiming::kEqualSteps && n >= 2) {
    const Phases phases = ReadPhases(w, std::max(resolution, 1e-6));
    std::optional<std::vector<double>> found = DecoderTimes(w, phases, std::max(resolution, 1e-6));
    if (!found && timing == CardTiming::kHarmonic) found = SpreadTimes(phases);
    if (found) t = std::move(*found);
  }
  for (double& x : t) x *= period;
  return t;
}

}  // namespace tervolin::pump
