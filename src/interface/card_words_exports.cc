// EncodeWords and EncodeCard: the boundary of the card encoder.
#include <new>

#include "decode/card_words.h"

namespace tervolin {

Result<std::vector<uint16_t>> EncodeWords(const std::vector<WordPoint>& points) {
  try {
    return WordsOfPoints(points);
  } catch (const std::bad_alloc&) {
    return Status::Internal("out of memory");
  }
}

Result<std::vector<uint16_t>> EncodeCard(const CardPoint* points, int count) {
  try {
    return WordsOfCard(points, count);
  } catch (const std::bad_alloc&) {
    return Status::Internal("out of memory");
  }
}

}  // namespace tervolin
