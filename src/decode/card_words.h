// The core of EncodeWords and EncodeCard (tervolin/card_words.h, whose
// contracts they keep); the exported names are thin boundaries in
// src/interface.
#ifndef TERVOLIN_DECODE_CARD_WORDS_H_
#define TERVOLIN_DECODE_CARD_WORDS_H_

#include <cstdint>
#include <vector>

#include "tervolin/card_words.h"

namespace tervolin {

Result<std::vector<uint16_t>> WordsOfPoints(const std::vector<WordPoint>& points);
Result<std::vector<uint16_t>> WordsOfCard(const CardPoint* points, int count);

}  // namespace tervolin

#endif  // TERVOLIN_DECODE_CARD_WORDS_H_
