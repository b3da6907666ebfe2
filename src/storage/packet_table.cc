// Table dly: SavePacket and ReadPackets.
#include <cstring>
#include <memory>

#include "platform/gbk.h"
#include "storage/hex.h"
#include "storage/owned_list.h"
#include "storage/row_reader.h"
#include "storage/storage.h"
#include "storage/store_rows.h"
#include "storage/texts.h"
#include "tervolin/card_time.h"

namespace tervolin {

// The name test refuses exactly one space, the name this code treats as no well.
bool Storable(const GTDATA& packet, const CString& well) {
  return well != " " && TimeInRange(packet);
}

const StoreTable& PacketStore() {
  // The lookup binds time before well, the insert well, text, time. PacketRow's two lists must
  // keep these orders, since the marks bind by position.
  static const StoreTable table{&DbSettings::pDb, &MsgConnectFailedNoMark,
                                Gbk("SELECT * FROM dly WHERE timedata = ? AND ID = ?"),
                                Gbk("INSERT INTO dly (ID, str, timedata) VALUES (?, ?, ?)"), false};
  return table;
}

// The packet's raw memory is stored as hex, two digits a byte, so its 514 bytes become 1028
// characters. The layout of GTDATA is thus the stored format: moving a field would make existing
// rows read back differently.
StoreRow PacketRow(const GTDATA& packet, const CString& well) {
  const CString time = TimeText(packet);
  std::string text;
  BytesToHex(reinterpret_cast<const uint8_t*>(&packet), sizeof(GTDATA), &text);
  return {{time, well}, {well, CString(std::move(text)), time}};
}

// The null test comes first because Storable takes the packet by reference.
int Storage::SavePacket(const GTDATA* packet, CString wellName) {
  if (packet == nullptr || !Storable(*packet, wellName)) return 0;
  const StoreOutcome outcome = StoreIfAbsent(PacketStore(), PacketRow(*packet, wellName));
  return outcome == StoreOutcome::kStored || outcome == StoreOutcome::kPresent ? 1 : 0;
}

GTDLY* Storage::ReadPackets(const CString& statement) {
  LoadSettings();
  PacketList list;
  // tail points at the link to fill next, head at first, so rows keep their fetched order without
  // walking the list.
  GTDLY** tail = &list.head;
  std::vector<uint8_t> bytes;
  const bool opened = ReadHostRows(
      conn_, settings_.pDb, statement, {&MsgConnectFailedNoMark(), true}, [&](DbConn& conn) {
        // The value is dropped; the call is for its DbError, which skips a row whose ID is missing
        // or NULL.
        conn.GetText("ID");
        const CString text = conn.GetText("str");
        // Any length decodes; the packet takes the first 514 bytes, and bytes
        // the text does not reach are 0.
        if (!HexToBytes(text.str(), &bytes)) return;
        auto node = std::make_unique<GTDLY>();
        std::memset(static_cast<GTDATA*>(node.get()), 0, sizeof(GTDATA));
        // An empty vector's data() may be null, which memcpy must not be given even for 0 bytes.
        if (!bytes.empty()) {
          std::memcpy(static_cast<GTDATA*>(node.get()), bytes.data(),
                      bytes.size() < sizeof(GTDATA) ? bytes.size() : sizeof(GTDATA));
        }
        node->next = nullptr;
        *tail = node.release();
        tail = &(*tail)->next;
      });
  // Nodes made before the failure are still list's, and its destructor frees them.
  if (!opened) return nullptr;
  return list.Release();
}

}  // namespace tervolin
