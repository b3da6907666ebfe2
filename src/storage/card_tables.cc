// Tables Figure and GTCureData: SaveFigure, SaveCurve and ReadFigures.
#include <memory>

#include "config/log.h"
#include "interface/library.h"
#include "platform/gbk.h"
#include "platform/leading_int.h"
#include "platform/message_box.h"
#include "storage/card_text.h"
#include "storage/database.h"
#include "storage/hex.h"
#include "storage/row_reader.h"
#include "storage/table_values.h"
#include "storage/texts.h"

namespace tervolin {
namespace {

struct CardTable {
  const CString* connection;   // which setting names the database
  const CString* connect_box;  // box text when it cannot be reached
  CString lookup;
  CString insert;
  std::vector<CString> (*values)(const Figure&);
};

// One store: look the row up by well and time, insert it when absent.
void SaveCard(const CardTable& table, const GTDATA* packet, const Figure* card) {
  if (packet == nullptr || card == nullptr) return;
  if (card->ID == " " || !TimeInRange(*packet)) return;
  DbTable().LoadSettings();
  DbConn& conn = Lib().conn;
  if (!conn.Connect(*table.connection)) {
    conn.Close();
    WriteLog(MsgConnectFailed(), CString());
    ShowMessageBox(*table.connect_box);
    return;
  }
  // The insert writes the padded time while callers have long looked rows
  // up by the unpadded one; either form finds the row.
  if (!conn.OpenRecordset(table.lookup, {TimeText(*packet), PaddedTimeText(*packet), card->ID})) {
    conn.Close();
    WriteLog(MsgStatementFailed(), table.lookup);
    ShowMessageBox(MsgStatementFailedBox());
    return;
  }
  int found = 0;
  try {
    found = conn.RowCount();
  } catch (const DbError&) {
    found = 0;
  }
  if (found > 0 || card->PointCount < 1) {
    conn.Close();
    return;
  }
  bool duplicate = false;
  if (!conn.Execute(table.insert, table.values(*card), &duplicate)) {
    conn.Close();
    // Another process stored the same row in between: it is there.
    if (duplicate) return;
    WriteLog(MsgStatementFailed(), table.insert);
    ShowMessageBox(MsgStatementFailedBox());
    return;
  }
  conn.Close();
}

}  // namespace

CString FormatNumber(float value) {
  CString text;
  text.Format("%.2f", static_cast<double>(value));
  return text;
}

std::vector<CString> FigureInsertValues(const Figure& card) {
  CString count;
  count.Format("%d", card.PointCount > kMaxCardPoints ? kMaxCardPoints : card.PointCount);
  return {card.ID,
          card.RQ,
          FormatNumber(card.MaxF),
          FormatNumber(card.MinF),
          FormatNumber(card.MaxW),
          FormatNumber(card.MinW),
          count,
          FormatNumber(card.chongcheng),
          FormatNumber(card.chongci),
          FormatNumber(card.llcl),
          FormatNumber(card.cl),
          CString(EncodeCard(card))};
}

std::vector<CString> CurveInsertValues(const Figure& card) {
  return {card.ID, card.RQ, FormatNumber(card.chongcheng), FormatNumber(card.chongci),
          CString(EncodeCard(card))};
}

void DbTable::SaveFigure(const GTDATA* packet, const Figure* card) {
  static const CardTable table{
      &Lib().settings.pDb, &MsgConnectFailed(),
      Gbk("SELECT * FROM Figure WHERE (RQ = ? OR RQ = ?) AND ID = ?"),
      Gbk("INSERT INTO Figure (ID, RQ, MaxF, MinF, MaxW, MinW, PointCount, chongcheng, chongci, "
          "llcl, cl, p) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
      &FigureInsertValues};
  SaveCard(table, packet, card);
}

void DbTable::SaveCurve(const GTDATA* packet, const Figure* card) {
  static const CardTable table{
      &Lib().settings.pDba, &MsgConnectFailedNoMark(),
      Gbk("SELECT * FROM GTCureData WHERE (测试时间 = ? OR 测试时间 = ?) AND 井号 = ?"),
      Gbk("INSERT INTO GTCureData (井号, 测试时间, 冲程, 冲次, 示功图数据) VALUES (?, ?, ?, ?, ?)"),
      &CurveInsertValues};
  SaveCard(table, packet, card);
}

FigureS* DbTable::ReadFigures(const CString& statement) {
  LoadSettings();
  if (!OpenRows(Lib().settings.pDb, statement, {}, {&MsgConnectFailed(), true})) return nullptr;
  FigureS* head = nullptr;
  FigureS** tail = &head;
  std::vector<uint8_t> bytes;
  ForEachRow([&](DbConn& conn) {
    auto card = std::make_unique<FigureS>();
    card->ID = conn.GetText("ID");
    card->RQ = conn.GetText("RQ");
    card->MaxF = conn.GetNumber("MaxF");
    card->MinF = conn.GetNumber("MinF");
    card->MaxW = conn.GetNumber("MaxW");
    card->MinW = conn.GetNumber("MinW");
    int points = LeadingInt(conn.GetText("PointCount").str());
    if (points < 0) points = 0;
    if (points > kMaxCardPoints) points = kMaxCardPoints;
    card->PointCount = points;
    card->chongcheng = conn.GetNumber("chongcheng");
    card->chongci = conn.GetNumber("chongci");
    card->llcl = conn.GetNumber("llcl");
    card->cl = conn.GetNumber("cl");
    card->bx = card->llcl > 0 ? card->cl / card->llcl : 0.0f;
    const CString text = conn.GetText("p");
    if (!HexToBytes(text.str(), &bytes)) return;  // odd length: skipped silently
    DecodeCard(bytes, points, card->chongcheng, card->Points);
    *tail = card.release();
    tail = &(*tail)->next;
  });
  return head;
}

}  // namespace tervolin
