// Tables Figure and GTCureData: SaveFigure, SaveCurve and ReadFigures.
#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/gbk.h"
#include "platform/leading_int.h"
#include "storage/card_text.h"
#include "storage/figure_row.h"
#include "storage/hex.h"
#include "storage/owned_list.h"
#include "storage/row_reader.h"
#include "storage/storage.h"
#include "storage/store_rows.h"
#include "storage/table_values.h"
#include "storage/texts.h"
#include "tervolin/card_time.h"

namespace tervolin {
namespace {

// Figure and GTCureData rows are keyed by well and time. The insert writes
// the padded time while callers have long looked rows up by the unpadded
// one; either form finds the row.
StoreRow CardRow(const GTDATA& packet, const Figure& card, const CString* points,
                 std::vector<CString> (*values)(const Figure&, const CString*)) {
  // A card without points can still be looked up by its keys, but it carries no insert values and
  // is marked as not insertable.
  const bool insertable = card.PointCount >= 1;
  // The keys follow the placeholders of both SELECT statements: the two time forms first, then the
  // well.
  return {{TimeText(packet), CString(PaddedTimeText(packet)), card.ID},
          insertable ? values(card, points) : std::vector<CString>(),
          insertable};
}

}  // namespace

CString FormatNumber(float value) {
  CString text;
  text.Format("%.2f", static_cast<double>(value));
  return text;
}

// The order must match the column list of the INSERT in FigureStore, since the values are bound by
// position. A caller that writes both tables passes points so the card is encoded once; with null
// it is encoded here.
std::vector<CString> FigureInsertValues(const Figure& card, const CString* points) {
  CString count;
  // The same cap as in EncodeCard, so the stored count agrees with the number of points in the p
  // text.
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
          points != nullptr ? *points : CString(EncodeCard(card))};
}

// Bound by position to the INSERT in CurveStore. The point text is the same one that the Figure
// row holds.
std::vector<CString> CurveInsertValues(const Figure& card, const CString* points) {
  return {card.ID, card.RQ, FormatNumber(card.chongcheng), FormatNumber(card.chongci),
          points != nullptr ? *points : CString(EncodeCard(card))};
}

// Looks only at the points EncodeCard would write; entries beyond the count or the cap may hold
// anything. llcl and cl are left to CardWritable.
bool CardMeasuresFinite(const Figure& card) {
  const int n = card.PointCount < 0 ? 0 : std::min(card.PointCount, kMaxCardPoints);
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(card.Points[i].W) || !std::isfinite(card.Points[i].F)) return false;
  }
  for (float v : {card.MaxF, card.MinF, card.MaxW, card.MinW, card.chongcheng, card.chongci}) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

bool CardWritable(const Figure& card) {
  return CardMeasuresFinite(card) && std::isfinite(card.llcl) && std::isfinite(card.cl);
}

// Built on the first call and kept for the life of the process, so pointers to it, such as those
// in the steps of StoreCardRows, stay valid. The first member selects which connection setting the
// table uses.
const StoreTable& FigureStore() {
  static const StoreTable table{
      &DbSettings::pDb, &MsgConnectFailed,
      Gbk("SELECT * FROM Figure WHERE (RQ = ? OR RQ = ?) AND ID = ?"),
      Gbk("INSERT INTO Figure (ID, RQ, MaxF, MinF, MaxW, MinW, PointCount, chongcheng, chongci, "
          "llcl, cl, p) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
      true};
  return table;
}

// Uses pDba where FigureStore uses pDb. When both name one database, StoreCardRows puts this row
// into the same transaction as the Figure row.
const StoreTable& CurveStore() {
  static const StoreTable table{
      &DbSettings::pDba, &MsgConnectFailedNoMark,
      Gbk("SELECT * FROM GTCureData WHERE (测试时间 = ? OR 测试时间 = ?) AND 井号 = ?"),
      Gbk("INSERT INTO GTCureData (井号, 测试时间, 冲程, 冲次, 示功图数据) VALUES (?, ?, ?, ?, ?)"),
      true};
  return table;
}

StoreRow FigureRow(const GTDATA& packet, const Figure& card, const CString* points) {
  return CardRow(packet, card, points, &FigureInsertValues);
}

StoreRow CurveRow(const GTDATA& packet, const Figure& card, const CString* points) {
  return CardRow(packet, card, points, &CurveInsertValues);
}

void Storage::SaveFigure(const GTDATA* packet, const Figure* card) {
  if (packet == nullptr || card == nullptr || !Storable(*packet, card->ID)) return;
  if (!CardWritable(*card)) return;
  StoreIfAbsent(FigureStore(), FigureRow(*packet, *card));
}

void Storage::SaveCurve(const GTDATA* packet, const Figure* card) {
  if (packet == nullptr || card == nullptr || !Storable(*packet, card->ID)) return;
  if (!CardWritable(*card)) return;
  StoreIfAbsent(CurveStore(), CurveRow(*packet, *card));
}

// Returns false when the p text does not decode; the scalar fields are already overwritten by
// then, but the points are not. The bytes buffer belongs to the caller, who can reuse it from row
// to row.
bool ReadFigureRow(const RowSource& conn, Figure& card, std::vector<uint8_t>* bytes) {
  card.ID = conn.GetText("ID");
  card.RQ = conn.GetText("RQ");
  card.MaxF = conn.GetNumber("MaxF");
  card.MinF = conn.GetNumber("MinF");
  card.MaxW = conn.GetNumber("MaxW");
  card.MinW = conn.GetNumber("MinW");
  int points = LeadingInt(conn.GetText("PointCount").str());
  // The count comes from database text, so it is clamped to 0..kMaxCardPoints before DecodeCard
  // writes that many entries into card.Points.
  if (points < 0) points = 0;
  if (points > kMaxCardPoints) points = kMaxCardPoints;
  card.PointCount = points;
  card.chongcheng = conn.GetNumber("chongcheng");
  card.chongci = conn.GetNumber("chongci");
  card.llcl = conn.GetNumber("llcl");
  card.cl = conn.GetNumber("cl");
  // The ratio has no column in the table and is derived again on each read; an llcl of 0 or below
  // gives 0.
  card.bx = card.llcl > 0 ? card.cl / card.llcl : 0.0f;
  const CString text = conn.GetText("p");
  if (!HexToBytes(text.str(), bytes)) return false;
  // The stroke must have been read by now, because positions are divided by 1000 x stroke: with a
  // stroke of 3, the bytes 17 and 148 make 4500, which is position 1.5.
  DecodeCard(*bytes, points, card.chongcheng, card.Points);
  return true;
}

FigureS* Storage::ReadFigures(const CString& statement) {
  LoadSettings();
  FigureList list;
  // Points at the link to fill next, first the head and then the last card's next, so rows are
  // appended in the order they arrive without walking the list.
  FigureS** tail = &list.head;
  std::vector<uint8_t> bytes;
  const bool opened =
      ReadHostRows(conn_, settings_.pDb, statement, {&MsgConnectFailed(), true}, [&](DbConn& conn) {
        auto card = std::make_unique<FigureS>();
        // The card is not linked yet, so returning here frees it and leaves the list and tail as
        // they were.
        if (!ReadFigureRow(conn, *card, &bytes)) return;  // odd length: skipped silently
        *tail = card.release();
        // The list took over the card through release() just before; tail now moves to that card's
        // own link.
        tail = &(*tail)->next;
      });
  if (!opened) return nullptr;
  return list.Release();
}

}  // namespace tervolin
