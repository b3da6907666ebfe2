// EncodeWords and EncodeCard: cards into the compressed words
// ZipdataCode decodes.
#include "tervolin/card_words.h"

#include <cmath>
#include <string>

#include "platform/guarded.h"

namespace tervolin {
namespace {

// The decoder's pi, so that positions invert to the tick they came from.
constexpr double kPi = 3.14159f;
// The largest 12-bit code times the 16 load units each code step stands for: 65520.
constexpr float kMaxLoad = 4095 * 16;

}  // namespace

// Each point becomes one word: bit 14 set, ticks - 1 in bits 12 and 13, the load divided by 16 in
// the low 12 bits. With bit 14 clear the decoder would add 128 to the low byte. One bad point
// fails the whole list, so no partial card comes back.
Result<std::vector<uint16_t>> EncodeWords(const std::vector<WordPoint>& points) try {
  if (points.empty()) return Status::InvalidArgument("a card needs at least one point");
  if (points.size() > static_cast<size_t>(kMaxCardPoints)) {
    return Status::InvalidArgument("a card holds at most " + std::to_string(kMaxCardPoints) +
                                   " points");
  }
  std::vector<uint16_t> words;
  words.reserve(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    const WordPoint& p = points[i];
    if (!std::isfinite(p.load) || p.load < 0 || p.load > kMaxLoad + 8) {
      return Status::InvalidArgument("point " + std::to_string(i) +
                                     ": the load is outside 0..65520");
    }
    if (p.ticks < 1 || p.ticks > 4) {
      return Status::InvalidArgument("point " + std::to_string(i) +
                                     ": the gap is outside 1..4 ticks");
    }
    long code = std::lround(p.load / 16.0f);
    // A load up to 8 past the maximum gets this far; 65528 / 16 rounds to 4096, which would spill
    // into the tick bits.
    if (code > 4095) code = 4095;
    const unsigned step = static_cast<unsigned>(p.ticks - 1);
    // A load of 1000 with 2 ticks gives code 63 and step 1, so 0x503F, which decodes to a load of
    // 1008.
    words.push_back(static_cast<uint16_t>(0x4000u | (step << 12) | static_cast<unsigned>(code)));
  }
  return words;
} catch (...) {
  return CaughtStatus("card encoder");
}

Result<std::vector<uint16_t>> EncodeCard(const CardPoint* points, int count) try {
  if (points == nullptr || count < 1)
    return Status::InvalidArgument("a card needs at least one point");
  if (count > kMaxCardPoints) {
    return Status::InvalidArgument("a card holds at most " + std::to_string(kMaxCardPoints) +
                                   " points");
  }
  // Phase of each point in the cycle: rising up to the highest position,
  // falling after it.
  int top = 0;
  for (int i = 1; i < count; ++i) {
    if (points[i].W > points[top].W) top = i;
  }
  std::vector<double> phase(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    double w = points[i].W;
    if (!std::isfinite(w)) {
      return Status::InvalidArgument("point " + std::to_string(i) + ": the position is not finite");
    }
    if (w < 0) w = 0;
    if (w > 1) w = 1;
    // Inverts the decoder's (1 - cos a) / 2. The clamping keeps the argument within -1..1, where
    // acos is defined. A position of 0.5 gives phase 0.25 up to the top and 0.75 after it.
    const double up = std::acos(1.0 - 2.0 * w);  // 0..pi
    phase[i] = (i <= top ? up : 2.0 * kPi - up) / (2.0 * kPi);
  }
  const double start = phase[0];

  std::vector<WordPoint> best;
  double best_error = 0;
  // Gaps of 1 to 4 ticks add up to between count and 4 * count, so these multiples span the
  // possible cycle lengths.
  for (int per_point = 1; per_point <= 4; ++per_point) {
    const long cycle = static_cast<long>(count) * per_point;
    std::vector<WordPoint> trial(static_cast<size_t>(count));
    long previous = 0;
    double error = 0;
    bool fits = true;
    for (int i = 0; i < count && fits; ++i) {
      const long tick = i == 0 ? 0 : std::lround((phase[i] - start) * static_cast<double>(cycle));
      error = std::fmax(error, std::fabs(static_cast<double>(tick) - (phase[i] - start) * cycle));
      const long gap = tick - previous;
      if (i > 0 && (gap < 1 || gap > 4)) fits = false;
      trial[i] = {points[i].F, static_cast<int>(gap)};
      previous = tick;
    }
    // The gap from the last point round to the first. The first point carries it, because the
    // decoder adds that point's step to the cycle length while its time stays 0.
    const long closing = cycle - previous;
    if (!fits || closing < 1 || closing > 4) continue;
    trial[0].ticks = static_cast<int>(closing);
    // Compare in cycles, so a finer cycle wins only when it is closer.
    error /= static_cast<double>(cycle);
    // On a tie the shorter cycle stays; the margin keeps rounding noise from deciding.
    if (best.empty() || error < best_error - 1e-12) {
      best = std::move(trial);
      best_error = error;
    }
  }
  if (best.empty()) {
    return Status::InvalidArgument(
        "the points are too unevenly spaced in time for gaps of 1 to 4 ticks");
  }
  return EncodeWords(best);
} catch (...) {
  return CaughtStatus("card encoder");
}

}  // namespace tervolin
