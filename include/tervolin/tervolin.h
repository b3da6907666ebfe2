// Tervolin: analysis of sucker-rod pumping well dynamometer cards.
// A host includes this header and links libtervolin.so: it brings the host
// ABI of tervolin/legacy/ (the records, the exports, the drawing surface,
// the message box). The C++ API's headers are the others of tervolin/.
#ifndef TERVOLIN_TERVOLIN_H_
#define TERVOLIN_TERVOLIN_H_

#include "tervolin/legacy/cdc.h"
#include "tervolin/legacy/crect.h"
#include "tervolin/legacy/cstring.h"
#include "tervolin/legacy/exports.h"
#include "tervolin/legacy/message_box.h"
#include "tervolin/legacy/records.h"
#include "tervolin/visibility.h"

#endif  // TERVOLIN_TERVOLIN_H_
