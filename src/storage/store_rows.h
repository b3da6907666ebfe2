// The three stores of a card as data: each table's StoreTable and the row
// a packet or card gives it, so that the single stores and the whole card
// run the same statements.
#ifndef TERVOLIN_STORAGE_STORE_ROWS_H_
#define TERVOLIN_STORAGE_STORE_ROWS_H_

#include "storage/store_if_absent.h"
#include "tervolin/cstring.h"
#include "tervolin/loading.h"
#include "tervolin/pump_card.h"
#include "tervolin/records.h"

namespace tervolin {

// Table dly on pDb: the packet under the well's name.
const StoreTable& PacketStore();
StoreRow PacketRow(const GTDATA& packet, const CString& well);

// Table Figure on pDb and table GTCureData on pDba. A card without points
// is looked up and never inserted. points, when given, is the card's text
// made once for both.
const StoreTable& FigureStore();
StoreRow FigureRow(const GTDATA& packet, const Figure& card, const CString* points = nullptr);
const StoreTable& CurveStore();
StoreRow CurveRow(const GTDATA& packet, const Figure& card, const CString* points = nullptr);

// Table PumpCard on pDb: a pump card's row (its texts UTF-8 in the row,
// GBK in the StoreRow like every other).
const StoreTable& PumpCardStore();
StoreRow PumpCardStoreRow(const PumpCardRow& row);

// Table CardLoading on pDb: a card's loading row, stored with its pump
// card.
const StoreTable& CardLoadingStore();
StoreRow CardLoadingStoreRow(const CardLoadingRow& row);

// Whether a well name and packet time may key rows at all (no well " ",
// every time byte in range); where not, no store does anything.
bool Storable(const GTDATA& packet, const CString& well);

}  // namespace tervolin

#endif  // TERVOLIN_STORAGE_STORE_ROWS_H_
