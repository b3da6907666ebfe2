// ReadCardRows, ReadNewestCardRows and ReadWellRows. Every statement names
// its columns as table Figure does, so each row reads like a row of
// ReadDataBaseF; the PumpCard columns carry a prefix of their own.
#include "storage/card_reads.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/gbk.h"
#include "storage/figure_codec.h"
#include "storage/fetched_columns.h"
#include "storage/figure_row.h"
#include "storage/hex.h"
#include "storage/jingcs_row.h"
#include "storage/pg_array_text.h"
#include "storage/pump_card_codec.h"
#include "storage/row_source.h"
#include "tervolin/card_rules.h"

namespace tervolin {
namespace {

constexpr char kPumpPrefix[] = "Pc";
// A left join keeps a card that has no pump card. Its Pc columns are then NULL, and PumpRowOf
// recognises that by PcID.
constexpr char kPumpJoin[] = " LEFT JOIN PumpCard pc ON pc.ID = f.ID AND pc.RQ = f.RQ";

// The well name as the table holds it (GBK) must come back unchanged, or
// the name would select another well's cards.
Status CheckWell(const std::string& well) {
  if (well.empty() || !Utf8ToGbkExactly(well)) {
    return Status::InvalidArgument("the well name '" + well.substr(0, 120) +
                                   "' is empty or cannot be written in GBK");
  }
  return Status::Ok();
}

// The pointer leads into rows and is valid only as long as they are; nullptr stands for NULL,
// which differs from an empty text.
const std::string* Text(const DbRows& rows, size_t row, const char* column) {
  const DbValue& v = ColumnValue(rows.columns, rows.rows[row], CString(column));
  return v.kind == DbValue::kNull ? nullptr : &v.bytes;
}

double Number(const DbRows& rows, size_t row, const char* column) {
  return NumberOfText(Text(rows, row, column));
}

// Every row as a card; the first that cannot be read fails the read.
Result<std::vector<StoredFigure>> CardsOf(const DbRows& rows, bool pump_cards) {
  std::vector<StoredFigure> cards;
  cards.reserve(rows.rows.size());
  std::vector<uint8_t> bytes;
  const PumpCardDecoder pumps(rows.columns, kPumpPrefix);
  for (size_t r = 0; r < rows.rows.size(); ++r) {
    StoredFigure& stored = cards.emplace_back();
    const std::string where = "row " + std::to_string(r + 1) + " of table Figure: ";
    try {
      if (!ReadFigureRow(FetchedRow(rows, r), stored.card, &bytes)) {
        return Status::Database(where + "its points text p is not whole hexadecimal bytes");
      }
      stored.well = GbkToUtf8(stored.card.ID.str());
      stored.time = GbkToUtf8(stored.card.RQ.str());
      if (pump_cards) stored.pump_card = pumps.Decode(rows.rows[r], stored.well, stored.time);
    } catch (const DbError& e) {
      return Status::Database(where + GbkToUtf8(ErrorText(e).str()));
    }
  }
  return cards;
}

}  // namespace

Result<DbRows> RunRead(DbBackend& backend, const std::string& sql,
                       const std::vector<std::string>& params, const char* what) {
  DbRows rows;
  try {
    backend.Run(sql, params, &rows);
  } catch (const DbError& e) {
    const Status s = StatusOfDbError(e);
    return Status::Database(std::string("cannot read ") + what + ": " + s.message());
  }
  return rows;
}

Status CheckWellName(const std::string& well) { return CheckWell(well); }

Result<CardSelection> CardSelectionOf(const CardFilter& filter) {
  CardSelection out;
  std::string& sql = out.where;
  std::vector<std::string>& params = out.params;
  sql = " WHERE 1 = 1";
  if (filter.well) {
    if (Status s = CheckWell(*filter.well); !s.ok()) return s;
    sql += " AND f.ID = ?";
    params.push_back(*filter.well);
  }
  std::string from;
  if (filter.from) {
    Result<std::string> t = ParseCardTime(*filter.from, TimeForm::kFromStart);
    if (!t.ok()) return Status::InvalidArgument("from: " + t.status().message());
    from = *t;
    sql += " AND f.RQ >= ?";
    params.push_back(*t);
  }
  if (filter.to) {
    Result<std::string> t = ParseCardTime(*filter.to, TimeForm::kToEnd);
    if (!t.ok()) return Status::InvalidArgument("to: " + t.status().message());
    if (!from.empty() && *t < from) {
      return Status::InvalidArgument("from " + *filter.from + " lies after to " + *filter.to);
    }
    sql += " AND f.RQ <= ?";
    params.push_back(*t);
  }
  if (filter.after) {
    if (filter.newest_first) {
      return Status::InvalidArgument("cards after a card are read by well, then time");
    }
    // As a row value, so that the (ID, RQ) index starts the page.
    sql += " AND (f.ID, f.RQ) > (?, ?)";
    params.push_back(filter.after->first);
    params.push_back(filter.after->second);
  }
  if (filter.not_analysed_only) sql += " AND " + NotAnalysedCondition("f.llcl");
  sql += filter.newest_first ? " ORDER BY f.RQ DESC, f.ID" : " ORDER BY f.ID, f.RQ";
  if (filter.limit > 0) sql += " LIMIT " + std::to_string(filter.limit);
  return out;
}

Result<std::vector<StoredFigure>> ReadCardRows(DbBackend& backend, const CardFilter& filter) {
  Result<CardSelection> selection = CardSelectionOf(filter);
  if (!selection.ok()) return selection.status();
  std::string sql = "SELECT " + FigureSelectList("f", filter.points);
  if (filter.pump_cards) sql += ", " + PumpCardSelectList("pc", kPumpPrefix, true);
  sql += " FROM Figure f";
  if (filter.pump_cards) sql += kPumpJoin;
  sql += selection->where;
  Result<DbRows> rows = RunRead(backend, sql, selection->params, "table Figure");
  if (!rows.ok()) return rows.status();
  return CardsOf(*rows, filter.pump_cards);
}

Result<std::vector<WellNewestCard>> ReadNewestCardRows(DbBackend& backend, const std::string& after,
                                                       size_t limit, bool pump_cards) {
  std::string sql =
      "WITH RECURSIVE w(ID) AS (SELECT MIN(ID) FROM Figure UNION ALL "
      "SELECT (SELECT MIN(ID) FROM Figure WHERE ID > w.ID) FROM w WHERE w.ID IS NOT NULL) "
      "SELECT ";
  sql += FigureSelectList("f", false);
  sql += ", (SELECT COUNT(*) FROM Figure c WHERE c.ID = f.ID AND c.RQ > ?) AS CardsAfter";
  if (pump_cards) sql += ", " + PumpCardSelectList("pc", kPumpPrefix, true);
  sql +=
      " FROM w JOIN Figure f ON f.ID = w.ID AND "
      "f.RQ = (SELECT MAX(RQ) FROM Figure g WHERE g.ID = w.ID)";
  if (pump_cards) sql += kPumpJoin;
  sql += " ORDER BY f.ID";
  if (limit > 0) sql += " LIMIT " + std::to_string(limit);
  Result<DbRows> rows = RunRead(backend, sql, {after}, "table Figure");
  if (!rows.ok()) return rows.status();
  Result<std::vector<StoredFigure>> cards = CardsOf(*rows, pump_cards);
  if (!cards.ok()) return cards.status();
  std::vector<WellNewestCard> out;
  out.reserve(cards->size());
  for (size_t r = 0; r < cards->size(); ++r) {
    WellNewestCard& well = out.emplace_back();
    well.card = std::move((*cards)[r]);
    well.cards_after = static_cast<long long>(Number(*rows, r, "CardsAfter"));
  }
  return out;
}

namespace {

// A card's key as table dly is asked for it: the well, and the padded and
// unpadded forms of its time.
struct PacketKey {
  std::string unpadded, padded;
};

Result<PacketKey> PacketKeyOf(const std::string& well, const std::string& test_time) {
  if (Status s = CheckWell(well); !s.ok()) return s;
  Result<std::string> padded = ParseCardTime(test_time, TimeForm::kMoment);
  if (!padded.ok()) return padded.status();
  // dly keys its rows by the unpadded time ("2026-12-1 8:0:0"); either finds it.
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  std::sscanf(padded->c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
  char unpadded[48];
  std::snprintf(unpadded, sizeof unpadded, "%04d-%d-%d %d:%d:%d", y, mo, d, h, mi, s);
  return PacketKey{unpadded, *padded};
}

// The packet a row's text str holds, or nullopt when it is not hexadecimal.
std::optional<GTDATA> PacketOf(const std::string* text, std::vector<uint8_t>* bytes) {
  // Any length decodes; the packet takes the first 514 bytes, and bytes
  // the text does not reach are 0.
  if (text == nullptr || !HexToBytes(*text, bytes)) return std::nullopt;
  GTDATA packet;
  std::memset(&packet, 0, sizeof packet);
  if (!bytes->empty()) std::memcpy(&packet, bytes->data(), std::min(bytes->size(), sizeof packet));
  return packet;
}

// Keys per statement of ReadPacketRows: 3 values each, well inside every
// backend's limit of bound values.
constexpr size_t kPacketKeysPerRead = 300;

}  // namespace

Result<std::optional<GTDATA>> ReadPacketRow(DbBackend& backend, const std::string& well,
                                            const std::string& test_time) {
  Result<PacketKey> key = PacketKeyOf(well, test_time);
  if (!key.ok()) return key.status();
  Result<DbRows> rows =
      RunRead(backend, "SELECT ID, str FROM dly WHERE ID = ? AND (timedata = ? OR timedata = ?)",
          {well, key->unpadded, key->padded}, "table dly");
  if (!rows.ok()) return rows.status();
  std::vector<uint8_t> bytes;
  for (size_t r = 0; r < rows->rows.size(); ++r) {
    if (std::optional<GTDATA> packet = PacketOf(Text(*rows, r, "str"), &bytes)) return packet;
  }
  return std::optional<GTDATA>();
}

Result<std::vector<Result<std::optional<GTDATA>>>> ReadPacketRows(
    DbBackend& backend, bool postgres,
    const std::vector<std::pair<std::string, std::string>>& cards) {
  std::vector<Result<std::optional<GTDATA>>> out(cards.size(), std::optional<GTDATA>());
  std::vector<PacketKey> keys(cards.size());
  std::vector<size_t> asked;
  for (size_t i = 0; i < cards.size(); ++i) {
    Result<PacketKey> key = PacketKeyOf(cards[i].first, cards[i].second);
    if (!key.ok()) {
      out[i] = key.status();
      continue;
    }
    keys[i] = std::move(*key);
    asked.push_back(i);
  }
  // How many of a card's rows decode; a card with two (under both of its
  // times) is asked for alone, so that it gets the row ReadPacketRow gives.
  std::vector<int> decoded(cards.size(), 0);
  std::vector<uint8_t> bytes;
  for (size_t from = 0; from < asked.size(); from += kPacketKeysPerRead) {
    const size_t to = std::min(asked.size(), from + kPacketKeysPerRead);
    std::vector<std::string> params;
    // The cards each (well, time) of the table answers for (a card may be
    // asked for twice).
    std::map<std::pair<std::string, std::string>, std::vector<size_t>> card_of;
    for (size_t k = from; k < to; ++k) {
      const size_t i = asked[k];
      card_of[{cards[i].first, keys[i].unpadded}].push_back(i);
      if (keys[i].padded != keys[i].unpadded) {
        card_of[{cards[i].first, keys[i].padded}].push_back(i);
      }
    }
    std::string sql;
    if (postgres) {
      // Two arrays joined to the table: one statement, planned once,
      // where an OR of a few hundred keys takes the planner milliseconds.
      std::string wells = "{", times = "{";
      for (const auto& [key, asking] : card_of) {
        if (wells.size() > 1) wells += ',', times += ',';
        AppendPgArrayItem(key.first, &wells);
        AppendPgArrayItem(key.second, &times);
      }
      params = {wells + "}", times + "}"};
      sql = "SELECT d.ID AS ID, d.timedata AS timedata, d.str AS str FROM dly d JOIN "
            "unnest(CAST(? AS text[]), CAST(? AS text[])) AS k(w, t) ON d.ID = k.w AND "
            "d.timedata = k.t";
    } else {
      sql = "SELECT ID, timedata, str FROM dly WHERE ";
      for (size_t k = from; k < to; ++k) {
        const size_t i = asked[k];
        if (k > from) sql += " OR ";
        sql += "(ID = ? AND (timedata = ? OR timedata = ?))";
        params.insert(params.end(), {cards[i].first, keys[i].unpadded, keys[i].padded});
      }
    }
    Result<DbRows> rows = RunRead(backend, sql, params, "table dly");
    if (!rows.ok()) return rows.status();
    for (size_t r = 0; r < rows->rows.size(); ++r) {
      const std::string* well = Text(*rows, r, "ID");
      const std::string* time = Text(*rows, r, "timedata");
      if (well == nullptr || time == nullptr) continue;
      const auto card = card_of.find({*well, *time});
      if (card == card_of.end()) continue;
      if (std::optional<GTDATA> packet = PacketOf(Text(*rows, r, "str"), &bytes)) {
        for (const size_t i : card->second) {
          if (++decoded[i] == 1) out[i] = packet;
        }
      }
    }
  }
  for (size_t i : asked) {
    if (decoded[i] > 1) out[i] = ReadPacketRow(backend, cards[i].first, cards[i].second);
  }
  return out;
}

Result<std::map<std::string, JingParam>> ReadWellRows(DbBackend& backend) {
  Result<DbRows> rows = RunRead(backend, "SELECT * FROM JingCS", {}, "table JingCS");
  if (!rows.ok()) return rows.status();
  std::map<std::string, JingParam> wells;
  for (size_t r = 0; r < rows->rows.size(); ++r) {
    JingParam p{};
    try {
      ReadJingCsRow(FetchedRow(*rows, r), p);
      wells[*Text(*rows, r, "JingM")] = p;
    } catch (const DbError&) {
      // a row the analysis could not read either: left out
    }
  }
  return wells;
}

}  // namespace tervolin
