// Tervolin: analysis of sucker-rod pumping well dynamometer cards.
// A host includes this header and links libtervolin.so.
#ifndef TERVOLIN_TERVOLIN_H_
#define TERVOLIN_TERVOLIN_H_

#include "tervolin/cdc.h"
#include "tervolin/crect.h"
#include "tervolin/cstring.h"
#include "tervolin/exports.h"
#include "tervolin/message_box.h"
#include "tervolin/records.h"
#include "tervolin/visibility.h"

#endif  // TERVOLIN_TERVOLIN_H_
