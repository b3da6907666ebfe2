// Table dly: SavePacket and ReadPackets.
#include <cstring>
#include <memory>

#include "config/log.h"
#include "interface/library.h"
#include "platform/gbk.h"
#include "platform/message_box.h"
#include "storage/database.h"
#include "storage/hex.h"
#include "storage/row_reader.h"
#include "storage/texts.h"

namespace tervolin {

int DbTable::SavePacket(const GTDATA* packet, CString wellName) {
  if (packet == nullptr) return 0;
  if (wellName == " ") return 0;
  if (!TimeInRange(*packet)) return 0;
  LoadSettings();
  DbConn& conn = Lib().conn;
  if (!conn.Connect(Lib().settings.pDb)) {
    conn.Close();
    WriteLog(MsgConnectFailed(), CString());
    ShowMessageBox(MsgConnectFailedNoMark());
    return 0;
  }
  static const CString kLookup = Gbk("SELECT * FROM dly WHERE timedata = ? AND ID = ?");
  const CString time = TimeText(*packet);
  if (!conn.OpenRecordset(kLookup, {time, wellName})) {
    conn.Close();
    WriteLog(MsgStatementFailed(), kLookup);
    return 0;
  }
  try {
    if (conn.RowCount() > 0) {
      conn.Close();
      return 1;
    }
  } catch (const DbError&) {
    // The set was just opened; a count it cannot give means no row to trust.
  }
  std::string text;
  BytesToHex(reinterpret_cast<const uint8_t*>(packet), sizeof(GTDATA), &text);
  static const CString kInsert = Gbk("INSERT INTO dly (ID, str, timedata) VALUES (?, ?, ?)");
  bool duplicate = false;
  if (!conn.Execute(kInsert, {wellName, CString(std::move(text)), time}, &duplicate)) {
    conn.Close();
    // Another process stored the same row in between: it is there.
    if (duplicate) return 1;
    WriteLog(MsgStatementFailed(), kInsert);
    return 0;
  }
  conn.Close();
  return 1;
}

GTDLY* DbTable::ReadPackets(const CString& statement) {
  LoadSettings();
  if (!OpenRows(Lib().settings.pDb, statement, {}, {&MsgConnectFailedNoMark(), true})) {
    return nullptr;
  }
  GTDLY* head = nullptr;
  GTDLY** tail = &head;
  std::vector<uint8_t> bytes;
  ForEachRow([&](DbConn& conn) {
    conn.GetText("ID");
    const CString text = conn.GetText("str");
    // Any length decodes; the packet takes the first 514 bytes, and bytes
    // the text does not reach are 0.
    if (!HexToBytes(text.str(), &bytes)) return;
    auto node = std::make_unique<GTDLY>();
    std::memset(static_cast<GTDATA*>(node.get()), 0, sizeof(GTDATA));
    if (!bytes.empty()) {
      std::memcpy(static_cast<GTDATA*>(node.get()), bytes.data(),
                  bytes.size() < sizeof(GTDATA) ? bytes.size() : sizeof(GTDATA));
    }
    node->next = nullptr;
    *tail = node.release();
    tail = &(*tail)->next;
  });
  return head;
}

}  // namespace tervolin
