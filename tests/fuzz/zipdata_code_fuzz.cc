// ZipdataCode over arbitrary words: the input bytes are the words in host
// order and their number is the count; an odd size asks for a negative
// count. Each input also runs as a longer card than Points holds: its words
// repeated to 1024 more than it has, in a buffer of exactly that size.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "tervolin/exports.h"

namespace {

void Check(std::vector<unsigned short>& words, int count) {
  Figure* card = ZipdataCode(words.empty() ? nullptr : words.data(), count);
  FUZZ_CHECK(card != nullptr);

  const int expected = std::clamp(count, 0, kMaxCardPoints);
  FUZZ_CHECK(card->PointCount == expected,
             "count " + std::to_string(count) + " PointCount " + std::to_string(card->PointCount));
  FUZZ_CHECK(card->MaxW == 1.0f && card->MinW == 0.0f);
  FUZZ_CHECK(card->chongcheng == 0.0f && card->llcl == 0.0f && card->ID.IsEmpty());

  float max_f = 0.0f;
  float min_f = 1000000.0f;
  for (int i = 0; i < expected; ++i) {
    const unsigned w = words[static_cast<size_t>(i)];
    // Load code: low nibble of the high byte, then the low byte with its
    // top bit flipped unless bit 14 is set.
    const unsigned lo = (w & 0xFFu) ^ ((w & 0x4000u) != 0 ? 0u : 0x80u);
    const float f = static_cast<float>((((w >> 8) & 0x0Fu) << 8 | lo) * 16u);
    const CardPoint& p = card->Points[i];
    FUZZ_CHECK(p.F == f, "point " + std::to_string(i) + " word " + std::to_string(w) + " F " +
                             std::to_string(p.F) + " expected " + std::to_string(f));
    FUZZ_CHECK(std::isfinite(p.W) && p.W >= 0.0f && p.W <= 1.0f,
               "point " + std::to_string(i) + " W " + std::to_string(p.W));
    max_f = std::max(max_f, f);
    min_f = std::min(min_f, f);
  }
  if (expected > 0) FUZZ_CHECK(card->Points[0].W < 1e-6f, std::to_string(card->Points[0].W));
  FUZZ_CHECK(card->MaxF == max_f && card->MinF == min_f,
             "MaxF " + std::to_string(card->MaxF) + " MinF " + std::to_string(card->MinF));

  FreeFigure(card);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t n = std::min<size_t>(size / 2, INT_MAX / 2);
  std::vector<unsigned short> words(n);
  if (n > 0) std::memcpy(words.data(), data, n * sizeof(unsigned short));
  Check(words, size % 2 == 0 ? static_cast<int>(n) : -1 - static_cast<int>(n));

  if (n > 0) {
    std::vector<unsigned short> longer(n + kMaxCardPoints);
    for (size_t i = 0; i < longer.size(); ++i) longer[i] = words[i % n];
    Check(longer, static_cast<int>(longer.size()));
  }
  return 0;
}
