// BatchWriter: a batch of cards in one transaction with one lookup per
// table and multi-row inserts; a card on its own as Storage stores it.
#include "storage/batch_writer.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <tuple>
#include <utility>

#include "platform/gbk.h"
#include "storage/card_text.h"
#include "storage/db_lease.h"
#include "storage/jingcs_row.h"
#include "storage/pg_array_text.h"
#include "storage/storage.h"
#include "storage/store_rows.h"
#include "storage/table_values.h"
#include "storage/texts.h"
#include "tervolin/card_time.h"

namespace tervolin {
namespace {

// Keys per lookup and rows per insert: well inside every backend's limit
// of bound values, few enough statements that round trips do not count.
constexpr size_t kKeysPerLookup = 400;
constexpr size_t kRowsPerInsert = 100;
// A batch whose BEGIN waited out the busy time-out tries once more.
constexpr int kBeginTries = 2;

using Key = BatchWriter::Key;
using KeySet = BatchWriter::KeySet;
using KeyRef = BatchWriter::KeyRef;
using Lookup = BatchWriter::Lookup;

}  // namespace

// A table's key columns for the batch lookup.
struct BatchWriter::Lookup {
  const char* table;
  const char* well;
  const char* time;
  CString DbSettings::*connection;
  std::vector<const char*> figures;  // more columns Find reports
};

namespace {

const Lookup kPackets{"dly", "ID", "timedata", &DbSettings::pDb, {}};
const Lookup kFigures{"Figure", "ID", "RQ", &DbSettings::pDb, {"llcl", "cl", "MaxF", "MinF"}};
const Lookup kCurves{"GTCureData", "井号", "测试时间", &DbSettings::pDba, {}};
const Lookup kLoadings{"CardLoading", "ID", "RQ", &DbSettings::pDb, {}};
const Lookup kPumps{"PumpCard",
                    "ID",
                    "RQ",
                    &DbSettings::pDb,
                    {"Fillage", "Condition", "Confidence", "GrossStroke", "NetStroke", "FluidLoad",
                     "Displacement"}};

bool Busy(const CString& error) {
  const std::string text = error.str();
  return text.find("locked") != std::string::npos || text.find("busy") != std::string::npos;
}

// Multi-row form of a table's one-row insert ("... VALUES (?, ...)").
CString InsertOf(const StoreTable& table, size_t rows) {
  const std::string one = table.insert.str();
  const size_t at = one.rfind("VALUES ");
  std::string out = one;
  const std::string tuple = one.substr(at + 7);
  for (size_t i = 1; i < rows; ++i) out += ", " + tuple;
  return CString(std::move(out));
}

struct PlannedInsert {
  const StoreTable* table;
  std::vector<std::vector<CString>> rows;
};

// A PostgreSQL text array of UTF-8 values, each quoted.
std::string ArrayText(const std::vector<const CString*>& values) {
  std::string out = "{";
  for (const CString* v : values) {
    if (out.size() > 1) out += ',';
    AppendPgArrayItem(GbkToUtf8(v->str()), &out);
  }
  return out + "}";
}

}  // namespace

void BatchWriter::EncodeRows(const CardToWrite& c, CardToWrite::Encoded* out) {
  auto strings = [](std::vector<CString> values) {
    std::vector<std::string> texts;
    texts.reserve(values.size());
    for (CString& v : values) texts.push_back(v.str());
    return texts;
  };
  out->packet = strings(PacketRow(c.packet, c.card.ID).values);
  if (c.card.PointCount >= 1) {
    const CString points(EncodeCard(c.card));
    out->figure = strings(FigureInsertValues(c.card, &points));
    out->curve = strings(CurveInsertValues(c.card, &points));
  }
  if (c.pump) out->pump = strings(PumpCardStoreRow(*c.pump).values);
  if (c.loading) out->loading = strings(CardLoadingStoreRow(*c.loading).values);
  out->made = true;
}

BatchWriter::BatchWriter(const CString& pdb, const CString& pdba) {
  settings_.pDb = pdb;
  settings_.pDba = pdba;
  settings_.loaded = true;
  const std::string key = DbConn::KeyOf(pdb);
  one_ = !key.empty() && key == DbConn::KeyOf(pdba);
  const std::optional<ConnectionInfo> info = ParseConnectionText(GbkToUtf8(pdb.str()));
  postgres_ = info && info->provider == DbProvider::kPostgres;
  // The writer shows no box: the connection's notices are kept for TakeMessages.
  conn_.set_reporter(&held_);
  // A writer is used from one thread at a time.
  conn_.set_one_thread(true);
}

std::string BatchWriter::Reason(const char* what) {
  std::string text = what;
  if (!conn_.failed_statement().IsEmpty()) text += " (" + conn_.failed_statement().str() + ")";
  if (!conn_.last_error().IsEmpty()) text += ": " + GbkToUtf8(conn_.last_error().str());
  return text;
}

std::vector<std::string> BatchWriter::TakeMessages() {
  std::vector<std::string> out;
  for (const CString& box : held_.boxes()) out.push_back(GbkToUtf8(box.str()));
  held_.Clear();
  return out;
}

Status BatchWriter::Open(bool add_missing) {
  for (const CString* text : {&settings_.pDb, &settings_.pDba}) {
    if (DbConn::KeyOf(*text).empty()) {
      return Status::InvalidArgument(text == &settings_.pDb ? "the pDb connection text is not valid"
                                                            : "the pDba connection text is not valid");
    }
    DbLease lease(conn_, *text);
    if (!lease.connected()) {
      unreachable_ = true;
      return Status::Database(Reason(text == &settings_.pDb
                                         ? "cannot connect to the database pDb names"
                                         : "cannot connect to the database pDba names"));
    }
  }
  CheckpointApart(settings_.pDb, &checkpoint_db_);
  if (!one_) CheckpointApart(settings_.pDba, &checkpoint_dba_);
  Status pumps = CheckPumpTable(add_missing);
  if (pumps.ok()) CheckLoadingTable(add_missing);
  return pumps;
}

void BatchWriter::CheckpointApart(const CString& connection, std::unique_ptr<WalCheckpointer>* out) {
  const std::optional<ConnectionInfo> info = ParseConnectionText(GbkToUtf8(connection.str()));
  if (!info || info->provider != DbProvider::kSqlite) return;
  busy_timeout_ms_ = info->busy_timeout_ms;
  std::error_code ec;
  const std::string path = std::filesystem::absolute(info->data_source, ec).string();
  if (ec) return;
  // Without the thread the writer checkpoints as every connection does.
  std::unique_ptr<WalCheckpointer> started = WalCheckpointer::Start(path);
  if (!started) return;
  DbLease lease(conn_, connection);
  if (lease.connected()) {
    // The log file is cut back to the limit each time the log starts again.
    const CString cap("PRAGMA journal_size_limit=" + std::to_string(started->log_limit_bytes()));
    if (conn_.Execute(cap) && conn_.Execute(CString("PRAGMA wal_autocheckpoint=0"))) {
      *out = std::move(started);
    }
  }
  TakeMessages();
}

WalCheckpointer* BatchWriter::CheckpointerOf(const CString& connection) const {
  if (&connection == &settings_.pDb) return checkpoint_db_.get();
  if (&connection == &settings_.pDba) return one_ ? checkpoint_db_.get() : checkpoint_dba_.get();
  return nullptr;
}

void BatchWriter::Committed() {
  if (checkpoint_db_) checkpoint_db_->Committed();
  if (checkpoint_dba_) checkpoint_dba_->Committed();
}

Status BatchWriter::CheckPumpTable(bool add_missing) {
  // Whether the table is there, and whether a unique index on (ID, RQ)
  // keeps one row per card.
  bool table = false, index = false;
  {
    DbLease lease(conn_, settings_.pDb);
    if (!lease.connected()) return Status::Database("cannot connect to the database pDb names");
    if (postgres_) {
      if (conn_.OpenRecordset(CString("SELECT indexdef AS d FROM pg_indexes WHERE tablename = "
                                      "'pumpcard' AND schemaname = current_schema()")) &&
          conn_.RowCount() >= 0) {
        while (!conn_.AtEnd()) {
          std::string def = conn_.GetText("d").str();
          std::transform(def.begin(), def.end(), def.begin(), ::tolower);
          if (def.find("unique") != std::string::npos &&
              def.find("(id, rq)") != std::string::npos) {
            index = true;
          }
          conn_.MoveNext();
        }
      }
      if (conn_.OpenRecordset(CString("SELECT 1 AS x FROM information_schema.tables WHERE "
                                      "table_name = 'pumpcard' AND table_schema = current_schema()"))) {
        table = conn_.RowCount() > 0;
      }
    } else {
      if (conn_.OpenRecordset(CString("SELECT name AS n FROM sqlite_master WHERE type = 'table' "
                                      "AND name = 'PumpCard' COLLATE NOCASE"))) {
        table = conn_.RowCount() > 0;
      }
      if (table && conn_.OpenRecordset(CString("SELECT il.name AS n FROM pragma_index_list('PumpCard') il "
                                               "WHERE il.\"unique\" = 1 AND (SELECT group_concat(lower(name), ',') "
                                               "FROM (SELECT name FROM pragma_index_info(il.name) ORDER BY seqno)) "
                                               "= 'id,rq'"))) {
        index = conn_.RowCount() > 0;
      }
    }
  }
  // The viewer's read indexes, by name; a database made before them lacks them.
  std::set<std::string> named;
  if (table) {
    DbLease lease(conn_, settings_.pDb);
    const char* list = postgres_ ? "SELECT lower(indexname) AS n FROM pg_indexes WHERE "
                                   "tablename = 'pumpcard' AND schemaname = current_schema()"
                                 : "SELECT lower(name) AS n FROM sqlite_master WHERE type = "
                                   "'index' AND tbl_name = 'PumpCard' COLLATE NOCASE";
    if (lease.connected() && conn_.OpenRecordset(CString(list))) {
      while (!conn_.AtEnd()) {
        named.insert(conn_.GetText("n").str());
        conn_.MoveNext();
      }
    }
  }
  struct ReadIndex {
    const char* key;  // lower case, as the catalogues are read above
    const char* name;
    const char* create;
  };
  static constexpr ReadIndex kReadIndexes[] = {
      {"pumpcard_rq", "PumpCard_RQ", "CREATE INDEX IF NOT EXISTS PumpCard_RQ ON PumpCard (RQ)"},
      {"pumpcard_figures", "PumpCard_Figures",
       "CREATE INDEX IF NOT EXISTS PumpCard_Figures ON PumpCard (ID, RQ, Condition, Confidence, "
       "Fillage, Displacement, FluidLoad, NetStroke)"},
  };
  std::vector<const ReadIndex*> absent;
  for (const ReadIndex& i : kReadIndexes) {
    if (!named.count(i.key)) absent.push_back(&i);
  }
  TakeMessages();
  if (!table) schema_.missing.push_back("table PumpCard");
  if (!index) schema_.missing.push_back("unique index PumpCard (ID, RQ)");
  // A table made here gets them too; only an existing table's are named.
  if (table) {
    for (const ReadIndex* i : absent) schema_.missing.push_back(std::string("index ") + i->name);
  }
  if (table && index && absent.empty()) return Status::Ok();
  if (add_missing) {
    const char* create =
        postgres_
            ? "CREATE TABLE IF NOT EXISTS PumpCard (ID text NOT NULL, RQ text NOT NULL, "
              "GrossStroke double precision, NetStroke double precision, Fillage double "
              "precision, FluidLoad double precision, Displacement double precision, Condition "
              "text, Confidence double precision, PointCount integer, p text, UNIQUE (ID, RQ))"
            : "CREATE TABLE IF NOT EXISTS PumpCard (ID TEXT NOT NULL, RQ TEXT NOT NULL, "
              "GrossStroke REAL, NetStroke REAL, Fillage REAL, FluidLoad REAL, Displacement "
              "REAL, Condition TEXT, Confidence REAL, PointCount INTEGER, p TEXT, UNIQUE (ID, RQ))";
    bool ok = true;
    {
      DbLease lease(conn_, settings_.pDb);
      ok = lease.connected();
      if (ok && !table) ok = conn_.Execute(CString(create));
      if (ok && table && !index) {
        ok = conn_.Execute(CString("CREATE UNIQUE INDEX IF NOT EXISTS PumpCard_ID_RQ ON PumpCard (ID, RQ)"));
      }
      for (const ReadIndex* i : absent) {
        if (ok) ok = conn_.Execute(CString(i->create));
      }
    }
    const std::vector<std::string> messages = TakeMessages();
    if (ok) {
      schema_.added = schema_.missing;
      return Status::Ok();
    }
    schema_.pump_cards = false;
    return Status::Ok();
  }
  schema_.pump_cards = false;
  return Status::Ok();
}

Status BatchWriter::Begin(const CString& connection) {
  if (WalCheckpointer* checkpointer = CheckpointerOf(connection)) {
    checkpointer->BoundLog(busy_timeout_ms_);
  }
  for (int attempt = 1;; ++attempt) {
    switch (conn_.Begin(connection)) {
      case DbConn::Begun::kOk:
        return Status::Ok();
      case DbConn::Begun::kConnectFailed:
        unreachable_ = true;
        return Status::Database(Reason(&connection == &settings_.pDb
                                           ? "cannot connect to the database pDb names"
                                           : "cannot connect to the database pDba names"));
      case DbConn::Begun::kStatementFailed:
        break;
    }
    TakeMessages();
    if (!Busy(conn_.last_error())) return Status::Database(Reason("cannot begin the batch"));
    if (attempt == kBeginTries) {
      return Status::Busy(Reason("the database stayed locked; cannot begin the batch"));
    }
  }
}

namespace {

// A key Find looks for: the card it answers for, its texts (GBK, as the
// record set binds them), and whether the time is the padded one.
struct Probe {
  size_t card;
  const CString* well;
  const CString* time;
  bool padded;
};

// TimeText (padded false) or PaddedTimeText without the formatter (some
// 5 % of Find's time over a stored batch): each field a byte written as
// "%d" or "%02d", the year after "20" padded in both.
CString TimeTextOf(const GTDATA& p, bool padded) {
  const uint8_t fields[] = {p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second};
  static constexpr char kBefore[] = "-- ::";  // before each field but the year
  std::string text = "20";
  for (size_t f = 0; f < std::size(fields); ++f) {
    if (f > 0) text += kBefore[f - 1];
    if ((f == 0 || padded) && fields[f] < 10) text += '0';
    char digits[4];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, fields[f]).ptr);
  }
  return CString(std::move(text));
}

bool Ascii(const std::string& text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Whether a stored text (UTF-8) reads as key, as GetText converts it.
bool ReadsAs(const DbValue& stored, const CString& key) {
  if (stored.kind != DbValue::kText) return false;
  return Ascii(stored.bytes) ? stored.bytes == key.str() : Utf8ToGbk(stored.bytes) == key.str();
}

// A reported column as a number: strtod of its GBK text (ASCII reads the
// same in GBK), 0 where NULL or binary.
double NumberOr0(const DbValue& v) {
  if (v.kind == DbValue::kNumber) return v.number;
  if (v.kind != DbValue::kText) return 0.0;
  return Ascii(v.bytes) ? std::strtod(v.bytes.c_str(), nullptr)
                        : std::strtod(Utf8ToGbk(v.bytes).c_str(), nullptr);
}

// The statement that joins n keys to lookup's table, each row led by its
// key's index (from 0), then the columns lookup.figures names. On SQLite
// the keys are a list of values stepped through the table's unique index
// (the index alone where no more columns are asked for), a row counting
// only where its stored texts are the key's byte for byte, as GetText
// would read them; PostgreSQL takes two arrays and hands back the stored
// key after the index, for LookProbes to compare.
std::string ProbeStatement(const Lookup& lookup, size_t n, bool postgres) {
  const std::string w = std::string("x.") + lookup.well, t = std::string("x.") + lookup.time;
  std::string sql = postgres ? "SELECT k.i - 1, " + w + ", " + t : "SELECT k.column1";
  for (const char* column : lookup.figures) {
    // The rows come with their numbers as numbers (OpenRecordsetWithNumbers);
    // a REAL in the pump card's condition, a text, comes as the text
    // SQLite makes of it, as GetText would read it.
    if (!postgres && std::strcmp(column, "Condition") == 0) {
      sql += std::string(", CASE WHEN typeof(x.") + column + ") = 'real' THEN CAST(x." + column +
             " AS TEXT) ELSE x." + column + " END";
    } else {
      sql += std::string(", x.") + column;
    }
  }
  sql += std::string(" FROM ");
  if (postgres) {
    return sql + lookup.table +
           " x JOIN unnest(CAST(? AS text[]), CAST(? AS text[])) WITH ORDINALITY AS k(w, t, i) "
           "ON " + w + " = k.w AND " + t + " = k.t";
  }
  sql += "(VALUES ";
  for (size_t k = 0; k < n; ++k) {
    if (k > 0) sql += ", ";
    sql += '(' + std::to_string(k) + ", ?, ?)";
  }
  return sql + ") AS k CROSS JOIN " + lookup.table + " AS x ON " + w + " = k.column2 AND " + t +
         " = k.column3 AND CAST(" + w + " AS BLOB) = CAST(k.column2 AS BLOB) AND CAST(" + t +
         " AS BLOB) = CAST(k.column3 AS BLOB)";
}

// ProbeStatement's GBK text, made once per lookup and size (a handful of
// each, see KeysOfStatement): making and converting the thousands of
// characters of a statement of many keys anew for each share of a batch
// was some 5 % of Find's time over a stored batch.
const CString& ProbeText(const Lookup& lookup, size_t n, bool postgres,
                         BatchWriter::ProbeTexts* made) {
  auto [at, added] = made->try_emplace({&lookup, n, postgres});
  if (added) at->second = CString(Utf8ToGbk(ProbeStatement(lookup, n, postgres)));
  return at->second;
}

// The keys one SQLite statement takes for n: a power of two (at most a
// chunk), so that a handful of statements per table stay prepared rather
// than one made anew for each count a batch brings; the rest of the list
// is empty keys, whose rows (if any) lie beyond the keys asked for.
size_t KeysOfStatement(size_t n) {
  size_t size = 16;
  while (size < n) size *= 2;
  return std::min(size, std::max(n, kKeysPerLookup));
}

// The rows of lookup's table that probes name, each handed to
// found(probe, columns) with the columns lookup.figures names.
// *unreachable when the database cannot be reached.
template <typename OnRow>
Status LookProbes(DbConn& conn, const CString& connection, bool postgres, const Lookup& lookup,
                  const std::vector<Probe>& probes, BatchWriter::ProbeTexts* texts,
                  bool* unreachable, OnRow&& found) {
  const size_t chunk = postgres ? probes.size() : kKeysPerLookup;
  const size_t lead = postgres ? 3 : 1;  // the index, and PostgreSQL's stored key
  for (size_t from = 0; from < probes.size(); from += chunk) {
    const size_t to = std::min(probes.size(), from + chunk);
    std::vector<CString> params;
    if (postgres) {
      std::vector<const CString*> wells, times;
      for (size_t k = from; k < to; ++k) {
        wells.push_back(probes[k].well);
        times.push_back(probes[k].time);
      }
      params.emplace_back(Utf8ToGbk(ArrayText(wells)));
      params.emplace_back(Utf8ToGbk(ArrayText(times)));
    } else {
      params.reserve(2 * KeysOfStatement(to - from));
      for (size_t k = from; k < to; ++k) {
        params.push_back(*probes[k].well);
        params.push_back(*probes[k].time);
      }
      params.resize(2 * KeysOfStatement(to - from));
    }
    DbLease lease(conn, connection);
    if (!lease.connected()) {
      *unreachable = true;
      return Status::Database("the database cannot be reached");
    }
    if (!conn.OpenRecordsetWithNumbers(
            ProbeText(lookup, postgres ? 0 : params.size() / 2, postgres, texts), params)) {
      return Status::Database(std::string("cannot look up table ") + lookup.table + ": " +
                              GbkToUtf8(conn.last_error().str()));
    }
    const size_t columns = lead + lookup.figures.size();
    for (const std::vector<DbValue>& row : conn.rows().rows) {
      if (row.size() < columns || row[0].kind != DbValue::kText) continue;
      size_t at = 0;
      const std::string& index = row[0].bytes;
      const auto [end, error] = std::from_chars(index.data(), index.data() + index.size(), at);
      if (error != std::errc() || end != index.data() + index.size() || at >= to - from) continue;
      const Probe& probe = probes[from + at];
      if (postgres && (!ReadsAs(row[1], *probe.well) || !ReadsAs(row[2], *probe.time))) continue;
      found(from + at, row.data() + lead);
    }
  }
  return Status::Ok();
}

}  // namespace

// The keys of table that keys name, by the statements Find asks with.
Status BatchWriter::LookRows(const Lookup& lookup, const std::vector<KeyRef>& keys, KeySet* out) {
  std::vector<Probe> probes;
  probes.reserve(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) probes.push_back({i, keys[i].first, keys[i].second, false});
  return LookProbes(conn_, settings_.*lookup.connection, postgres_, lookup, probes, &probe_texts_,
                    &unreachable_, [&](size_t p, const DbValue*) {
                      out->emplace(Key{probes[p].well->str(), probes[p].time->str()});
                    });
}

Result<std::vector<CardFound>> BatchWriter::Find(const std::vector<CardKey>& keys) {
  unreachable_ = false;
  std::vector<CardFound> found(keys.size());
  std::vector<size_t> storable;
  std::vector<CString> wells(keys.size()), plains(keys.size()), paddeds(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    wells[i] = CString(Utf8ToGbk(keys[i].well));
    if (!Storable(keys[i].packet, wells[i])) continue;
    storable.push_back(i);
    plains[i] = TimeTextOf(keys[i].packet, false);
    paddeds[i] = TimeTextOf(keys[i].packet, true);
  }
  if (storable.empty()) return found;
  // A card counts with its packet, its curve and its card row, so each of
  // those tables is asked only for the cards the one before found; curve
  // and card rows under the plain time or the padded one, the plain one's
  // figures first. The pump card stands alone.
  std::vector<char> packet(keys.size(), 0), curve(keys.size(), 0);
  struct FigureRow {
    bool found = false;
    float values[4] = {};  // llcl, cl, MaxF, MinF
  };
  std::vector<FigureRow> plain_rows(keys.size()), padded_rows(keys.size());
  std::vector<Probe> probes;
  probes.reserve(2 * storable.size());
  auto both_times = [&](const std::vector<char>* need) {
    probes.clear();
    for (size_t i : storable) {
      if (need && !(*need)[i]) continue;
      probes.push_back({i, &wells[i], &plains[i], false});
      if (paddeds[i] != plains[i]) probes.push_back({i, &wells[i], &paddeds[i], true});
    }
  };
  try {
    auto look = [&](const Lookup& lookup, auto&& on_row) {
      if (probes.empty()) return Status::Ok();
      Status s = LookProbes(conn_, settings_.*lookup.connection, postgres_, lookup, probes,
                            &probe_texts_, &unreachable_, on_row);
      if (!s.ok()) TakeMessages();
      return s;
    };
    for (size_t i : storable) probes.push_back({i, &wells[i], &plains[i], false});
    Status s = look(kPackets, [&](size_t p, const DbValue*) { packet[probes[p].card] = 1; });
    if (!s.ok()) return s;
    // A curve under either time will do: the padded one, as cards are
    // written, first.
    for (const bool padded : {true, false}) {
      probes.clear();
      for (size_t i : storable) {
        if (!packet[i] || curve[i] || (!padded && paddeds[i] == plains[i])) continue;
        probes.push_back({i, &wells[i], padded ? &paddeds[i] : &plains[i], padded});
      }
      s = look(kCurves, [&](size_t p, const DbValue*) { curve[probes[p].card] = 1; });
      if (!s.ok()) return s;
    }
    both_times(&curve);
    s = look(kFigures, [&](size_t p, const DbValue* columns) {
      FigureRow& row = (probes[p].padded ? padded_rows : plain_rows)[probes[p].card];
      if (row.found) return;
      row.found = true;
      for (size_t c = 0; c < 4; ++c) row.values[c] = static_cast<float>(NumberOr0(columns[c]));
    });
    if (!s.ok()) return s;
    if (schema_.pump_cards) {
      probes.clear();
      for (size_t i : storable) probes.push_back({i, &wells[i], &paddeds[i], true});
      s = look(kPumps, [&](size_t p, const DbValue* f) {
        CardFound& card = found[probes[p].card];
        if (card.pump) return;
        card.pump = true;
        if (f[0].kind == DbValue::kText || f[0].kind == DbValue::kNumber) {
          card.fillage = NumberOr0(f[0]);
        }
        if (f[1].kind == DbValue::kText) {
          card.condition = Ascii(f[1].bytes) ? f[1].bytes : GbkToUtf8(Utf8ToGbk(f[1].bytes));
        }
        card.confidence = NumberOr0(f[2]);
        card.gross_stroke_m = NumberOr0(f[3]);
        card.net_stroke_m = NumberOr0(f[4]);
        card.fluid_load_kn = NumberOr0(f[5]);
        card.displacement_m3_per_day = NumberOr0(f[6]);
      });
      if (!s.ok()) return s;
    }
  } catch (const DbError& error) {
    return Status::Database(std::string("cannot read a lookup: ") + GbkToUtf8(ErrorText(error).str()));
  }
  for (size_t i : storable) {
    const FigureRow& figure = plain_rows[i].found ? plain_rows[i] : padded_rows[i];
    found[i].card = packet[i] && curve[i] && figure.found;
    if (found[i].card) {
      found[i].theoretical = figure.values[0];
      found[i].production = figure.values[1];
      found[i].max_load = figure.values[2];
      found[i].min_load = figure.values[3];
    }
  }
  return found;
}

Result<std::map<std::string, JingParam>> BatchWriter::Wells(const std::vector<std::string>& wells) {
  unreachable_ = false;
  std::vector<std::string> missing;
  for (const std::string& w : wells) {
    if (wells_.count(w) == 0 &&
        std::find(missing.begin(), missing.end(), w) == missing.end()) {
      missing.push_back(w);
    }
  }
  for (size_t from = 0; from < missing.size(); from += kKeysPerLookup) {
    const size_t to = std::min(missing.size(), from + kKeysPerLookup);
    std::string sql = "SELECT * FROM JingCS WHERE JingM IN (";
    std::vector<CString> params;
    for (size_t k = from; k < to; ++k) {
      sql += k == from ? "?" : ", ?";
      params.emplace_back(missing[k]);
    }
    sql += ")";
    std::map<std::string, JingParam> read;
    {
      DbLease lease(conn_, settings_.pDb);
      if (!lease.connected()) {
        unreachable_ = true;
        TakeMessages();
        return Status::Database("the database cannot be reached");
      }
      if (!conn_.OpenRecordset(CString(sql), params)) {
        TakeMessages();
        return Status::Database("cannot read JingCS: " + GbkToUtf8(conn_.last_error().str()));
      }
      try {
        while (!conn_.AtEnd()) {
          try {
            const std::string name = conn_.GetText("JingM").str();
            ReadJingCsRow(conn_, read[name]);
          } catch (const DbError&) {
            // As the one-well read: a row that fails part-way keeps what it read.
          }
          conn_.MoveNext();
        }
      } catch (const DbError&) {
      }
    }
    for (size_t k = from; k < to; ++k) wells_[missing[k]] = read[missing[k]];
  }
  std::map<std::string, JingParam> out;
  for (const std::string& w : wells) out[w] = wells_[w];
  return out;
}

Result<std::vector<CardWritten>> BatchWriter::WriteBatch(
    const std::vector<const CardToWrite*>& cards) {
  unreachable_ = false;
  std::vector<CardWritten> written(cards.size());
  std::vector<size_t> storable;
  for (size_t i = 0; i < cards.size(); ++i) {
    const CardToWrite& c = *cards[i];
    if (!Storable(c.packet, c.card.ID)) {
      written[i].outcome = CardStore::kSkipped;
    } else if (!CardWritable(c.card)) {
      written[i].outcome = CardStore::kRefused;
    } else {
      storable.push_back(i);
    }
  }
  if (storable.empty()) return written;
  std::vector<CString> plains(cards.size()), paddeds(cards.size());
  for (size_t i : storable) {
    plains[i] = TimeText(cards[i]->packet);
    paddeds[i] = CString(PaddedTimeText(cards[i]->packet));
  }
  Status begun = Begin(settings_.pDb);
  if (!begun.ok()) return begun;
  if (!one_) {
    begun = Begin(settings_.pDba);
    if (!begun.ok()) {
      conn_.Rollback(settings_.pDb);
      TakeMessages();
      return begun;
    }
  }
  auto rollback = [&] {
    conn_.Rollback(settings_.pDb);
    if (!one_) conn_.Rollback(settings_.pDba);
    TakeMessages();
  };
  try {
    // A card that replaces another: the other's rows go first, in this
    // transaction, so that the lookups below find none of them.
    for (size_t i : storable) {
      if (!cards[i]->replace) continue;
      if (Status gone = DeleteCardRows(*cards[i], plains[i], paddeds[i]); !gone.ok()) {
        rollback();
        return gone;
      }
    }
    // What is there, looked up under the batch's lock.
    KeySet packets, figures, curves, pumps, loadings;
    {
      std::vector<CString> wells;
      wells.reserve(cards.size());
      for (const CardToWrite* c : cards) wells.push_back(c->card.ID);
      std::vector<CString> pump_wells(cards.size()), pump_times(cards.size());
      std::vector<CString> loading_wells(cards.size()), loading_times(cards.size());
      std::vector<KeyRef> plain_keys, both_keys, pump_keys, loading_keys;
      for (size_t i : storable) {
        plain_keys.emplace_back(&wells[i], &plains[i]);
        both_keys.emplace_back(&wells[i], &plains[i]);
        both_keys.emplace_back(&wells[i], &paddeds[i]);
        if (cards[i]->pump) {
          pump_wells[i] = CString(Utf8ToGbk(cards[i]->pump->well_name));
          pump_times[i] = CString(Utf8ToGbk(cards[i]->pump->test_time));
          pump_keys.emplace_back(&pump_wells[i], &pump_times[i]);
        }
        if (cards[i]->loading) {
          loading_wells[i] = CString(Utf8ToGbk(cards[i]->loading->well_name));
          loading_times[i] = CString(Utf8ToGbk(cards[i]->loading->test_time));
          loading_keys.emplace_back(&loading_wells[i], &loading_times[i]);
        }
      }
      Status looked = LookRows(kPackets, plain_keys, &packets);
      if (looked.ok()) looked = LookRows(kFigures, both_keys, &figures);
      if (looked.ok()) looked = LookRows(kCurves, both_keys, &curves);
      if (looked.ok() && schema_.pump_cards && !pump_keys.empty()) {
        looked = LookRows(kPumps, pump_keys, &pumps);
      }
      if (looked.ok() && schema_.card_loadings && !loading_keys.empty()) {
        looked = LookRows(kLoadings, loading_keys, &loadings);
      }
      if (!looked.ok()) {
        rollback();
        return Status::Database("the batch could not look up its rows: " + looked.message());
      }
    }
    PlannedInsert packet_rows{&PacketStore(), {}}, figure_rows{&FigureStore(), {}},
        curve_rows{&CurveStore(), {}}, pump_rows{&PumpCardStore(), {}},
        loading_rows{&CardLoadingStore(), {}};
    auto add = [](PlannedInsert& plan, const std::vector<std::string>& values) {
      std::vector<CString>& row = plan.rows.emplace_back();
      row.reserve(values.size());
      for (const std::string& v : values) row.emplace_back(v);
    };
    for (size_t i : storable) {
      const CardToWrite& c = *cards[i];
      CardToWrite::Encoded own;
      if (!c.encoded.made) EncodeRows(c, &own);
      const CardToWrite::Encoded& e = c.encoded.made ? c.encoded : own;
      const std::string well = c.card.ID.str();
      const CString& plain = plains[i];
      const CString& padded = paddeds[i];
      bool inserted = false;
      if (packets.count({well, plain.str()}) == 0) {
        add(packet_rows, e.packet);
        packets.emplace(Key{well, plain.str()});
        inserted = true;
      }
      const bool insertable = c.card.PointCount >= 1;
      for (auto [set, rows, values] : {std::tuple{&figures, &figure_rows, &e.figure},
                                       std::tuple{&curves, &curve_rows, &e.curve}}) {
        if (set->count({well, plain.str()}) > 0 || set->count({well, padded.str()}) > 0) continue;
        if (!insertable) continue;
        add(*rows, *values);
        set->emplace(Key{well, c.card.RQ.str()});
        inserted = true;
      }
      if (c.pump && schema_.pump_cards) {
        const Key key{Utf8ToGbk(c.pump->well_name), Utf8ToGbk(c.pump->test_time)};
        if (pumps.count(key) == 0) {
          add(pump_rows, e.pump);
          pumps.emplace(key);
        }
      }
      if (c.loading && schema_.card_loadings) {
        const Key key{Utf8ToGbk(c.loading->well_name), Utf8ToGbk(c.loading->test_time)};
        if (loadings.count(key) == 0) {
          add(loading_rows, e.loading);
          loadings.emplace(key);
        }
      }
      written[i].outcome = inserted ? CardStore::kStored : CardStore::kAlreadyStored;
    }
    for (PlannedInsert* plan :
         {&packet_rows, &figure_rows, &pump_rows, &loading_rows, &curve_rows}) {
      const CString& connection = settings_.*(plan->table->connection);
      for (size_t from = 0; from < plan->rows.size(); from += kRowsPerInsert) {
        const size_t to = std::min(plan->rows.size(), from + kRowsPerInsert);
        std::vector<CString> params;
        for (size_t r = from; r < to; ++r) {
          for (CString& v : plan->rows[r]) params.push_back(std::move(v));
        }
        bool duplicate = false;
        bool ok = false;
        {
          DbLease lease(conn_, connection);
          ok = lease.connected() && conn_.Execute(InsertOf(*plan->table, to - from), params,
                                                  &duplicate);
        }
        if (!ok) {
          const std::string why =
              duplicate ? std::string("another host stored some of the batch's rows meanwhile")
                        : Reason("the batch's insert failed");
          rollback();
          return Status::Database(why);
        }
      }
    }
  } catch (...) {
    rollback();
    throw;
  }
  if (!conn_.Commit(settings_.pDb)) {
    const std::string why = Reason("the batch was not committed and nothing of it is stored");
    rollback();
    return Status::Database(why);
  }
  Committed();
  if (!one_ && !conn_.Commit(settings_.pDba)) {
    const std::string why =
        Reason("the batch's packets and cards are stored, their curves (pDba) are not");
    conn_.Rollback(settings_.pDba);
    TakeMessages();
    return Status::Database(why);
  }
  Committed();
  TakeMessages();
  return written;
}

Status BatchWriter::UpdateAnalysis(const CardToWrite& card) {
  unreachable_ = false;
  Status begun = Begin(settings_.pDb);
  if (!begun.ok()) return begun;
  Status status;
  {
    DbLease lease(conn_, settings_.pDb);
    if (!lease.connected() ||
        !conn_.OpenRecordset(CString("SELECT ID AS w FROM Figure WHERE ID = ? AND RQ = ?"),
                             {card.card.ID, card.card.RQ})) {
      status = Status::Database(Reason("cannot look the card up"));
    } else if (conn_.RowCount() == 0) {
      status = Status::NotFound("no Figure row has the card's well and time");
    } else if (!conn_.Execute(CString("UPDATE Figure SET llcl = ?, cl = ? WHERE ID = ? AND RQ = ?"),
                              {FormatNumber(card.card.llcl), FormatNumber(card.card.cl),
                               card.card.ID, card.card.RQ})) {
      status = Status::Database(Reason("cannot update the card"));
    }
  }
  if (status.ok() && card.pump && card.replace_pump && schema_.pump_cards) {
    // The pump card of the new analysis replaces the one stored before.
    bool removed = false;
    {
      DbLease lease(conn_, settings_.pDb);
      removed = lease.connected() &&
                conn_.Execute(CString("DELETE FROM PumpCard WHERE ID = ? AND RQ = ?"),
                              {CString(Utf8ToGbk(card.pump->well_name)),
                               CString(Utf8ToGbk(card.pump->test_time))});
    }
    if (!removed) status = Status::Database(Reason("cannot replace the pump card"));
  }
  if (status.ok() && card.pump && schema_.pump_cards) {
    const StoreAttempt attempt =
        TryStoreIfAbsent(conn_, settings_.pDb, PumpCardStore(), PumpCardStoreRow(*card.pump));
    if (attempt.failure != StoreFailure::kNone || attempt.duplicate) {
      status = Status::Database(Reason("cannot store the pump card"));
    }
  }
  if (status.ok() && card.loading && schema_.card_loadings) {
    status = ReplaceLoadingRow(*card.loading);
  }
  if (status.ok() && !conn_.Commit(settings_.pDb)) {
    status = Status::Database(Reason("the update was not committed"));
  }
  if (!status.ok()) conn_.Rollback(settings_.pDb);
  if (status.ok()) Committed();
  TakeMessages();
  return status;
}

Result<std::vector<Status>> BatchWriter::UpdateAnalyses(
    const std::vector<const CardToWrite*>& cards, const ClaimMaker* claim, bool* claimed) {
  unreachable_ = false;
  if (claimed != nullptr) *claimed = false;
  std::vector<Status> outcomes(cards.size());
  if (cards.empty() && claim == nullptr) return outcomes;
  Status begun = Begin(settings_.pDb);
  if (!begun.ok()) return begun;
  auto fail = [&](const std::string& why) {
    conn_.Rollback(settings_.pDb);
    TakeMessages();
    return Status::Database(why);
  };
  try {
    // Which cards have a row, one lookup for the batch; a card the lookup
    // misses is asked for as UpdateAnalysis asks, so that its outcome is
    // the same whatever the texts' conversion makes of the keys.
    KeySet figures, pumps;
    std::vector<KeyRef> figure_keys;
    figure_keys.reserve(cards.size());
    for (const CardToWrite* c : cards) figure_keys.emplace_back(&c->card.ID, &c->card.RQ);
    Status looked = LookRows(kFigures, figure_keys, &figures);
    if (!looked.ok()) return fail("the batch could not look up its cards: " + looked.message());
    std::vector<char> found(cards.size(), 0);
    for (size_t i = 0; i < cards.size(); ++i) {
      const CardToWrite& c = *cards[i];
      if (figures.count({c.card.ID.str(), c.card.RQ.str()}) > 0) {
        found[i] = 1;
        continue;
      }
      // The lease goes before a rollback, which takes the connection itself.
      std::optional<std::string> why;
      {
        DbLease lease(conn_, settings_.pDb);
        if (!lease.connected() ||
            !conn_.OpenRecordset(CString("SELECT ID AS w FROM Figure WHERE ID = ? AND RQ = ?"),
                                 {c.card.ID, c.card.RQ})) {
          why = Reason("cannot look the card up");
        } else if (conn_.RowCount() > 0) {
          found[i] = 1;
        } else {
          outcomes[i] = Status::NotFound("no Figure row has the card's well and time");
        }
      }
      if (why) return fail(*why);
    }
    // A hundred cards per statement, each card once: when a card comes
    // twice, its last figures, as updating one after the other leaves it.
    std::vector<size_t> to_update;
    {
      std::set<Key> seen;
      for (size_t i = cards.size(); i-- > 0;) {
        if (found[i] && seen.insert({cards[i]->card.ID.str(), cards[i]->card.RQ.str()}).second) {
          to_update.push_back(i);
        }
      }
      std::reverse(to_update.begin(), to_update.end());
    }
    std::optional<std::string> why;
    {
      DbLease lease(conn_, settings_.pDb);
      if (!lease.connected()) why = "the database cannot be reached";
      for (size_t from = 0; from < to_update.size() && !why; from += kRowsPerInsert) {
        const size_t to = std::min(to_update.size(), from + kRowsPerInsert);
        // The figures come as texts, which SQLite's column affinity and
        // PostgreSQL's cast read as the one-card update's bound values.
        std::string sql =
            postgres_ ? "UPDATE Figure SET llcl = CAST(v.l AS double precision), cl = CAST(v.c AS "
                        "double precision) FROM (VALUES "
                      : "UPDATE Figure SET llcl = v.column3, cl = v.column4 FROM (VALUES ";
        std::vector<CString> params;
        params.reserve(4 * (to - from));
        for (size_t k = from; k < to; ++k) {
          const Figure& f = cards[to_update[k]]->card;
          sql += k == from ? "(?, ?, ?, ?)" : ", (?, ?, ?, ?)";
          params.insert(params.end(), {f.ID, f.RQ, FormatNumber(f.llcl), FormatNumber(f.cl)});
        }
        sql += postgres_ ? ") AS v(w, t, l, c) WHERE Figure.ID = v.w AND Figure.RQ = v.t"
                         : ") AS v WHERE Figure.ID = v.column1 AND Figure.RQ = v.column2";
        if (!conn_.Execute(CString(sql), params)) why = Reason("cannot update the batch's cards");
      }
    }
    if (why) return fail(*why);
    if (schema_.pump_cards) {
      std::vector<CString> pump_wells(cards.size()), pump_times(cards.size());
      std::vector<KeyRef> pump_keys;
      for (size_t i = 0; i < cards.size(); ++i) {
        if (!found[i] || !cards[i]->pump) continue;
        pump_wells[i] = CString(Utf8ToGbk(cards[i]->pump->well_name));
        pump_times[i] = CString(Utf8ToGbk(cards[i]->pump->test_time));
        pump_keys.emplace_back(&pump_wells[i], &pump_times[i]);
      }
      if (!pump_keys.empty()) looked = LookRows(kPumps, pump_keys, &pumps);
      if (!looked.ok()) {
        return fail("the batch could not look up its pump cards: " + looked.message());
      }
      // A card analysed again keeps the pump card stored before, unless it
      // is of other parameters (replace_pump): then the new one replaces
      // it, in the same transaction.
      std::vector<std::vector<CString>> rows;
      std::map<Key, size_t> written;  // rows of this batch, by key
      for (size_t i = 0; i < cards.size(); ++i) {
        if (!found[i] || !cards[i]->pump) continue;
        const Key key{pump_wells[i].str(), pump_times[i].str()};
        const bool replace = cards[i]->replace_pump;
        if (!replace && (pumps.count(key) > 0 || written.count(key) > 0)) continue;
        std::vector<CString> values;
        const CardToWrite::Encoded& encoded = cards[i]->encoded;
        if (encoded.made && !encoded.pump.empty()) {
          // Made beforehand on the caller's workers.
          values.reserve(encoded.pump.size());
          for (const std::string& v : encoded.pump) values.emplace_back(v);
        } else {
          StoreRow row = PumpCardStoreRow(*cards[i]->pump);
          if (!row.insertable) continue;
          values = std::move(row.values);
        }
        if (auto at = written.find(key); at != written.end()) {
          rows[at->second] = std::move(values);  // as one after the other leaves it
          continue;
        }
        if (pumps.count(key) > 0) {
          bool removed = false;
          {
            DbLease lease(conn_, settings_.pDb);
            removed = lease.connected() &&
                      conn_.Execute(CString("DELETE FROM PumpCard WHERE ID = ? AND RQ = ?"),
                                    {pump_wells[i], pump_times[i]});
          }
          if (!removed) return fail(Reason("cannot replace the batch's pump cards"));
        }
        written.emplace(key, rows.size());
        rows.push_back(std::move(values));
      }
      for (size_t from = 0; from < rows.size(); from += kRowsPerInsert) {
        const size_t to = std::min(rows.size(), from + kRowsPerInsert);
        std::vector<CString> params;
        for (size_t r = from; r < to; ++r) {
          for (CString& v : rows[r]) params.push_back(std::move(v));
        }
        bool duplicate = false;
        bool ok = false;
        {
          DbLease lease(conn_, settings_.pDb);
          ok = lease.connected() &&
               conn_.Execute(InsertOf(PumpCardStore(), to - from), params, &duplicate);
        }
        if (!ok) {
          return fail(duplicate ? std::string("another host stored some of the batch's pump cards "
                                              "meanwhile")
                                : Reason("cannot store the batch's pump cards"));
        }
      }
    }
    if (schema_.card_loadings) {
      // A card analysed again has its loading row replaced whole; a card
      // that comes twice keeps its last.
      std::set<Key> replaced;
      for (size_t i = cards.size(); i-- > 0;) {
        const CardToWrite& c = *cards[i];
        if (!found[i] || !c.loading) continue;
        if (!replaced.insert({c.loading->well_name, c.loading->test_time}).second) continue;
        Status s = ReplaceLoadingRow(*c.loading);
        if (!s.ok()) return fail(s.message());
      }
    }
    if (claim != nullptr) {
      const CardWriter::Claim made = (*claim)(outcomes);
      std::vector<CString> params;
      params.reserve(made.params.size());
      for (const std::string& v : made.params) params.emplace_back(Utf8ToGbk(v));
      bool ran = false;
      bool got = false;
      {
        DbLease lease(conn_, settings_.pDb);
        ran = lease.connected() && conn_.OpenRecordset(CString(Utf8ToGbk(made.sql)), params);
        got = ran && conn_.RowCount() > 0;
      }
      if (!ran) return fail(Reason("the batch's claim failed"));
      if (!got) {
        // Claimed by another meanwhile: none of the batch is made.
        conn_.Rollback(settings_.pDb);
        TakeMessages();
        return outcomes;
      }
    }
  } catch (...) {
    conn_.Rollback(settings_.pDb);
    TakeMessages();
    throw;
  }
  if (!conn_.Commit(settings_.pDb)) {
    return fail(Reason("the batch's updates were not committed and none of them is made"));
  }
  if (claimed != nullptr) *claimed = claim != nullptr;
  Committed();
  TakeMessages();
  return outcomes;
}

Status BatchWriter::DeleteCardRows(const CardToWrite& c, const CString& plain,
                                   const CString& padded) {
  const CString& well = c.card.ID;
  const struct {
    const CString* connection;
    const char* sql;
    std::vector<CString> params;
  } deletes[] = {
      {&settings_.pDb, "DELETE FROM dly WHERE ID = ? AND timedata = ?", {well, plain}},
      {&settings_.pDb, "DELETE FROM Figure WHERE ID = ? AND (RQ = ? OR RQ = ?)",
       {well, plain, padded}},
      {&settings_.pDba, "DELETE FROM GTCureData WHERE 井号 = ? AND (测试时间 = ? OR 测试时间 = ?)",
       {well, plain, padded}},
      {&settings_.pDb, "DELETE FROM PumpCard WHERE ID = ? AND RQ = ?", {well, padded}},
      {&settings_.pDb, "DELETE FROM CardLoading WHERE ID = ? AND RQ = ?", {well, padded}},
  };
  for (const auto& d : deletes) {
    if (&d == &deletes[3] && !schema_.pump_cards) continue;  // no table PumpCard
    if (&d == &deletes[4] && !schema_.card_loadings) continue;
    bool ok = false;
    {
      DbLease lease(conn_, *d.connection);
      ok = lease.connected() && conn_.Execute(CString(Utf8ToGbk(d.sql)), d.params);
    }
    if (!ok) return Status::Database(Reason("cannot remove the card it replaces"));
  }
  return Status::Ok();
}

CardWritten BatchWriter::WriteOne(const CardToWrite& card) {
  unreachable_ = false;
  CardWritten out;
  if (!Storable(card.packet, card.card.ID)) {
    out.outcome = CardStore::kSkipped;
    return out;
  }
  if (!CardWritable(card.card)) {
    out.outcome = CardStore::kRefused;
    return out;
  }
  if (card.replace) {
    // The card it replaces goes in a transaction of its own first.
    Status begun = Begin(settings_.pDb);
    if (begun.ok() && !one_) begun = Begin(settings_.pDba);
    Status gone = begun.ok() ? DeleteCardRows(card, TimeText(card.packet),
                                              CString(PaddedTimeText(card.packet)))
                             : begun;
    const bool committed = gone.ok() && conn_.Commit(settings_.pDb) &&
                           (one_ || conn_.Commit(settings_.pDba));
    if (!committed) {
      conn_.Rollback(settings_.pDb);
      if (!one_) conn_.Rollback(settings_.pDba);
      out.messages = TakeMessages();
      out.messages.push_back(gone.ok() ? Reason("the card it replaces could not be removed")
                                       : gone.message());
      out.outcome = CardStore::kFailed;
      return out;
    }
    Committed();
  }
  std::optional<StoreRow> pump;
  if (card.pump && schema_.pump_cards) pump = PumpCardStoreRow(*card.pump);
  std::optional<StoreRow> loading;
  if (card.loading && schema_.card_loadings) loading = CardLoadingStoreRow(*card.loading);
  for (WalCheckpointer* c : {checkpoint_db_.get(), checkpoint_dba_.get()}) {
    if (c) c->BoundLog(busy_timeout_ms_);
  }
  const CardRowsEnd end =
      StoreCardRows(conn_, settings_, one_, card.packet, card.card, pump ? &*pump : nullptr,
                    loading ? &*loading : nullptr);
  Committed();
  out.messages = TakeMessages();
  if (end.failed != nullptr) {
    out.outcome = CardStore::kFailed;
    unreachable_ = end.failure == StoreFailure::kConnect;
    for (const CString& box : FailureBoxes(*end.failed, end.failure)) {
      out.messages.push_back(GbkToUtf8(box.str()));
    }
    return out;
  }
  out.outcome = end.outcome == CardStore::kStored ? CardStore::kStored : CardStore::kAlreadyStored;
  return out;
}

}  // namespace tervolin
