// Storing a card's pump card in table PumpCard, on the library's own
// connection (Setting.ini's pDb) so that it joins an open StoreBatch: for a
// host that stores its cards through the exports. CardWriter
// (tervolin/card_writer.h) stores a pump card with its card.
#ifndef TERVOLIN_PUMP_CARD_STORE_H_
#define TERVOLIN_PUMP_CARD_STORE_H_

#include "tervolin/pump_card.h"
#include "tervolin/status.h"
#include "tervolin/visibility.h"

namespace tervolin {

// Inserts the row unless PumpCard holds one of that well and time already
// (ok either way). kDatabase when the database cannot be reached or
// refuses; the message names the step, never a connection text, and no box
// is shown. Like the exports: one thread, one call at a time.
TERVOLIN_EXPORT Status StorePumpCard(const PumpCardRow& row);

}  // namespace tervolin

#endif  // TERVOLIN_PUMP_CARD_STORE_H_
