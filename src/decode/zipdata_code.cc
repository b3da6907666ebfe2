// DecodeZipdata: a terminal's compressed words -> a card of loads and positions.
#include "decode/zipdata_code.h"

#include <cmath>
#include <cstdint>
#include <memory>

namespace tervolin {
namespace {

// Positions are made with pi as 3.14159 in single precision, so that the
// cards come out the same to the last digit wherever they are decoded.
constexpr float kPi = 3.14159f;
constexpr float kTwo = 2.0f;

}  // namespace

std::unique_ptr<Figure> DecodeZipdata(const unsigned short* words, int count) {
  // A card holds at most kMaxCardPoints points: a longer run is cut to its
  // first words, a negative count or missing words decode nothing.
  int n = count;
  if (n > kMaxCardPoints) n = kMaxCardPoints;
  if (n < 0 || words == nullptr) n = 0;

  auto card = std::make_unique<Figure>();
  card->MaxF = 0.0f;
  card->MinF = 1000000.0f;
  card->PointCount = n;
  card->chongcheng = 0.0f;

  // Cycle length in ticks: one tick per point plus each point's extra
  // steps, the first point's (the gap closing the cycle) included.
  uint16_t cycle = static_cast<uint16_t>(n);
  for (int i = 0; i < n; ++i) {
    const unsigned w = words[i];
    const unsigned hi = (w >> 8) & 0xFFu;
    unsigned lo = w & 0xFFu;
    if ((hi & 0x40u) == 0) lo = (lo + 128u) & 0xFFu;  // top bit arrives inverted
    const unsigned step = (hi >> 4) & 0x3u;
    cycle = static_cast<uint16_t>(cycle + step);

    CardPoint& point = card->Points[i];
    // The point's time in ticks waits in W until the second pass.
    point.W = i == 0 ? 0.0f
                     : static_cast<float>(static_cast<long double>(card->Points[i - 1].W) +
                                          static_cast<long double>(step) + 1.0L);
    point.F = static_cast<float>(((hi & 0x0Fu) * 256u + lo) * 16u);
    if (point.F > card->MaxF) card->MaxF = point.F;
    if (point.F < card->MinF) card->MinF = point.F;
  }

  // Harmonic motion of the polished rod: 0 at the first point (bottom of
  // the stroke), 1 half a cycle later. cycle >= n > 0 here, never 0.
  const long double pi = kPi;
  const long double two = kTwo;
  for (int i = 0; i < n; ++i) {
    CardPoint& point = card->Points[i];
    const float a = static_cast<float>(
        two * pi * static_cast<long double>(point.W) / static_cast<long double>(cycle) - pi / two);
    point.W = static_cast<float>((std::sin(static_cast<double>(a)) + 1.0) / 2.0);
  }

  card->MaxW = 1.0f;
  card->MinW = 0.0f;
  return card;
}

}  // namespace tervolin
