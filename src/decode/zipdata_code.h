// The decoder of a field terminal's compressed card words.
#ifndef TERVOLIN_DECODE_ZIPDATA_CODE_H_
#define TERVOLIN_DECODE_ZIPDATA_CODE_H_

#include <memory>

#include "tervolin/records.h"

namespace tervolin {

// Decodes count words into a new card. More than kMaxCardPoints words
// decode the first kMaxCardPoints; a negative count or no words give an
// empty card. Throws std::bad_alloc only.
std::unique_ptr<Figure> DecodeZipdata(const unsigned short* words, int count);

}  // namespace tervolin

#endif  // TERVOLIN_DECODE_ZIPDATA_CODE_H_
