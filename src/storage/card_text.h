// The text form of a card's points in tables Figure and GTCureData: all
// loads, then all positions, each as a 16-bit value high byte first, in
// hexadecimal. Positions are kept in millimetres of travel.
#ifndef TERVOLIN_STORAGE_CARD_TEXT_H_
#define TERVOLIN_STORAGE_CARD_TEXT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tervolin/records.h"

namespace tervolin {

// The text of card.Points[0..n-1], n = PointCount capped at kMaxCardPoints;
// empty when the card has no points.
std::string EncodeCard(const Figure& card);

// Fills points[0..count-1] from decoded bytes; bytes the text did not reach
// count as 0. A stroke of 0 gives positions 0; a count below 1 fills
// nothing. points must hold count entries.
void DecodeCard(const std::vector<uint8_t>& bytes, int count, float chongcheng, CardPoint* points);

}  // namespace tervolin

#endif  // TERVOLIN_STORAGE_CARD_TEXT_H_
