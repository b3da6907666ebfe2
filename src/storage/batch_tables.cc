// The writer's own tables, PumpCard and CardLoading: checked (and made
// where missing) when it opens; a card's loading row replaced when the
// card is analysed again.
#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "platform/gbk.h"
#include "storage/batch_writer.h"
#include "storage/store_rows.h"

namespace tervolin {
namespace {

// The first column of each row, as text.
std::vector<std::string> FirstTexts(const DbRows& rows) {
  std::vector<std::string> out;
  for (const std::vector<DbValue>& row : rows.rows) {
    if (!row.empty() && row[0].kind == DbValue::kText) out.push_back(row[0].bytes);
  }
  return out;
}

struct ReadIndex {
  const char* key;  // lower case, as the catalogues are read
  const char* name;
  const char* create;
};

// The viewer's read indexes, by name; a database made before them lacks them.
constexpr ReadIndex kReadIndexes[] = {
    {"pumpcard_rq", "PumpCard_RQ", "CREATE INDEX IF NOT EXISTS PumpCard_RQ ON PumpCard (RQ)"},
    {"pumpcard_figures", "PumpCard_Figures",
     "CREATE INDEX IF NOT EXISTS PumpCard_Figures ON PumpCard (ID, RQ, Condition, Confidence, "
     "Fillage, Displacement, FluidLoad, NetStroke)"},
};

constexpr char kPumpTablePostgres[] =
    "CREATE TABLE IF NOT EXISTS PumpCard (ID text NOT NULL, RQ text NOT NULL, "
    "GrossStroke double precision, NetStroke double precision, Fillage double "
    "precision, FluidLoad double precision, Displacement double precision, Condition "
    "text, Confidence double precision, PointCount integer, p text, UNIQUE (ID, RQ))";
constexpr char kPumpTableSqlite[] =
    "CREATE TABLE IF NOT EXISTS PumpCard (ID TEXT NOT NULL, RQ TEXT NOT NULL, "
    "GrossStroke REAL, NetStroke REAL, Fillage REAL, FluidLoad REAL, Displacement "
    "REAL, Condition TEXT, Confidence REAL, PointCount INTEGER, p TEXT, UNIQUE (ID, RQ))";

// What of table PumpCard is there: the table, a unique index on (ID, RQ)
// that keeps one row per card, and the read indexes by name.
struct PumpTableFound {
  bool table = false, index = false;
  std::set<std::string> named;
};

PumpTableFound LookPumpTable(DbSession& db) {
  PumpTableFound found;
  DbRows rows;
  if (db.postgres()) {
    if (db.Query("SELECT indexdef AS d FROM pg_indexes WHERE tablename = 'pumpcard' AND "
                 "schemaname = current_schema()",
                 {}, &rows)
            .ok()) {
      for (std::string def : FirstTexts(rows)) {
        std::transform(def.begin(), def.end(), def.begin(), ::tolower);
        if (def.find("unique") != std::string::npos && def.find("(id, rq)") != std::string::npos) {
          found.index = true;
        }
      }
    }
    found.table = db.Query("SELECT 1 AS x FROM information_schema.tables WHERE table_name = "
                           "'pumpcard' AND table_schema = current_schema()",
                           {}, &rows)
                      .ok() &&
                  !rows.rows.empty();
  } else {
    found.table = db.Query("SELECT name AS n FROM sqlite_master WHERE type = 'table' AND name = "
                           "'PumpCard' COLLATE NOCASE",
                           {}, &rows)
                      .ok() &&
                  !rows.rows.empty();
    found.index = found.table &&
                  db.Query("SELECT il.name AS n FROM pragma_index_list('PumpCard') il WHERE "
                           "il.\"unique\" = 1 AND (SELECT group_concat(lower(name), ',') FROM "
                           "(SELECT name FROM pragma_index_info(il.name) ORDER BY seqno)) = "
                           "'id,rq'",
                           {}, &rows)
                      .ok() &&
                  !rows.rows.empty();
  }
  if (found.table) {
    const char* list = db.postgres() ? "SELECT lower(indexname) AS n FROM pg_indexes WHERE "
                                       "tablename = 'pumpcard' AND schemaname = current_schema()"
                                     : "SELECT lower(name) AS n FROM sqlite_master WHERE type = "
                                       "'index' AND tbl_name = 'PumpCard' COLLATE NOCASE";
    if (db.Query(list, {}, &rows).ok()) {
      for (std::string& name : FirstTexts(rows)) found.named.insert(std::move(name));
    }
  }
  return found;
}

}  // namespace

Status BatchWriter::CheckPumpTable(bool add_missing) {
  if (Status s = db_->Connect(); !s.ok()) {
    return Failed("cannot connect to the database pDb names", s);
  }
  const PumpTableFound found = LookPumpTable(*db_);
  std::vector<const ReadIndex*> absent;
  for (const ReadIndex& i : kReadIndexes) {
    if (!found.named.count(i.key)) absent.push_back(&i);
  }
  if (!found.table) schema_.missing.push_back("table PumpCard");
  if (!found.index) schema_.missing.push_back("unique index PumpCard (ID, RQ)");
  // A table made here gets them too; only an existing table's are named.
  if (found.table) {
    for (const ReadIndex* i : absent) schema_.missing.push_back(std::string("index ") + i->name);
  }
  if (found.table && found.index && absent.empty()) return Status::Ok();
  if (!add_missing) {
    schema_.pump_cards = false;
    return Status::Ok();
  }
  Status made = Status::Ok();
  if (!found.table) made = db_->Run(postgres_ ? kPumpTablePostgres : kPumpTableSqlite);
  if (made.ok() && found.table && !found.index) {
    made = db_->Run("CREATE UNIQUE INDEX IF NOT EXISTS PumpCard_ID_RQ ON PumpCard (ID, RQ)");
  }
  for (const ReadIndex* i : absent) {
    if (made.ok()) made = db_->Run(i->create);
  }
  if (made.ok()) {
    schema_.added = schema_.missing;
  } else {
    schema_.pump_cards = false;
  }
  return Status::Ok();
}

void BatchWriter::CheckLoadingTable(bool add_missing) {
  // A base table of that name (a view or another object of the name would
  // refuse every card's row).
  const auto present = [&] {
    const char* look = postgres_ ? "SELECT 1 AS x FROM information_schema.tables WHERE table_name "
                                   "= 'cardloading' AND table_schema = current_schema() AND "
                                   "table_type = 'BASE TABLE'"
                                 : "SELECT name AS n FROM sqlite_master WHERE type = 'table' AND "
                                   "name = 'CardLoading' COLLATE NOCASE";
    DbRows rows;
    return db_->Query(look, {}, &rows).ok() && !rows.rows.empty();
  };
  if (present()) return;
  const std::string what = "table CardLoading";
  schema_.missing.push_back(what);
  const bool made = add_missing && db_->Run(CardLoadingTableSql(postgres_)).ok() && present();
  if (made) {
    schema_.added.push_back(what);
  } else {
    schema_.card_loadings = false;
  }
}

Status BatchWriter::ReplaceLoadingRow(const CardLoadingRow& row) {
  const StoreRow store = CardLoadingStoreRow(row);
  std::vector<std::string> values;
  values.reserve(store.values.size());
  for (const CString& v : store.values) values.push_back(GbkToUtf8(v.str()));
  if (Status s = db_->Run("DELETE FROM CardLoading WHERE ID = ? AND RQ = ?", {values[0], values[1]});
      !s.ok()) {
    return Failed("cannot replace the card's loading row", s);
  }
  if (Status s = db_->Run(GbkToUtf8(CardLoadingStore().insert.str()), values); !s.ok()) {
    return Failed("cannot store the card's loading row", s);
  }
  return Status::Ok();
}

}  // namespace tervolin
