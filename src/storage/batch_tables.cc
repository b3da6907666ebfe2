// The writer's own tables, PumpCard and CardLoading: checked (and made
// where missing) when it opens; a card's loading row replaced when the
// card is analysed again.
#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "platform/gbk.h"
#include "storage/batch_writer.h"
#include "storage/card_loading_codec.h"
#include "storage/schema.h"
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
  const DbProvider provider = db_->info().provider;
  const PumpTableFound found = LookPumpTable(*db_);
  // The schema's indexes (the viewer's reads) by name; a database made
  // before them lacks them.
  std::vector<SchemaIndex> absent;
  for (SchemaIndex& i : IndexStatements(provider, "PumpCard")) {
    std::string key = i.name;
    std::transform(key.begin(), key.end(), key.begin(), ::tolower);
    if (!found.named.count(key)) absent.push_back(std::move(i));
  }
  if (!found.table) schema_.missing.push_back("table PumpCard");
  if (!found.index) schema_.missing.push_back("unique index PumpCard (ID, RQ)");
  // A table made here gets them too; only an existing table's are named.
  if (found.table) {
    for (const SchemaIndex& i : absent) schema_.missing.push_back("index " + i.name);
  }
  if (found.table && found.index && absent.empty()) return Status::Ok();
  if (!add_missing) {
    schema_.pump_cards = false;
    return Status::Ok();
  }
  Status made = Status::Ok();
  if (!found.table) made = db_->Run(TableStatement(provider, "PumpCard"));
  if (made.ok() && found.table && !found.index) {
    // An older table without the key the schema's table has.
    made = db_->Run("CREATE UNIQUE INDEX IF NOT EXISTS PumpCard_ID_RQ ON PumpCard (ID, RQ)");
  }
  for (const SchemaIndex& i : absent) {
    if (made.ok()) made = db_->Run(i.statement);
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
  const bool made = add_missing && db_->Run(TableStatement(db_->info().provider, "CardLoading")).ok() && present();
  if (made) {
    schema_.added.push_back(what);
  } else {
    schema_.card_loadings = false;
  }
}

Status BatchWriter::ReplaceLoadingRow(const CardLoadingRow& row) {
  const std::vector<std::string> values = LoadingValues(row);
  if (Status s = db_->Run("DELETE FROM CardLoading WHERE ID = ? AND RQ = ?", {values[0], values[1]});
      !s.ok()) {
    return Failed("cannot replace the card's loading row", s);
  }
  if (Status s = db_->Run(CardLoadingInsertSql(), values); !s.ok()) {
    return Failed("cannot store the card's loading row", s);
  }
  return Status::Ok();
}

}  // namespace tervolin
