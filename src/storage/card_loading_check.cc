// The writer's table CardLoading: checked (and made where missing) when it
// opens, and a card's row replaced when the card is analysed again.
#include <string>

#include "platform/gbk.h"
#include "storage/batch_writer.h"
#include "storage/db_lease.h"
#include "storage/store_rows.h"

namespace tervolin {

void BatchWriter::CheckLoadingTable(bool add_missing) {
  // A base table of that name (a view or another object of the name would
  // refuse every card's row).
  const auto present = [&] {
    DbLease lease(conn_, settings_.pDb);
    const char* look = postgres_ ? "SELECT 1 AS x FROM information_schema.tables WHERE table_name "
                                   "= 'cardloading' AND table_schema = current_schema() AND "
                                   "table_type = 'BASE TABLE'"
                                 : "SELECT name AS n FROM sqlite_master WHERE type = 'table' AND "
                                   "name = 'CardLoading' COLLATE NOCASE";
    return lease.connected() && conn_.OpenRecordset(CString(look)) && conn_.RowCount() > 0;
  };
  const bool table = present();
  TakeMessages();
  if (table) return;
  const std::string what = "table CardLoading";
  schema_.missing.push_back(what);
  bool made = false;
  if (add_missing) {
    DbLease lease(conn_, settings_.pDb);
    made = lease.connected() && conn_.Execute(CString(CardLoadingTableSql(postgres_)));
  }
  made = made && present();
  TakeMessages();
  if (made) {
    schema_.added.push_back(what);
  } else {
    schema_.card_loadings = false;
  }
}

Status BatchWriter::ReplaceLoadingRow(const CardLoadingRow& row) {
  const StoreRow values = CardLoadingStoreRow(row);
  DbLease lease(conn_, settings_.pDb);
  if (!lease.connected()) return Status::Database("the database cannot be reached");
  if (!conn_.Execute(CString("DELETE FROM CardLoading WHERE ID = ? AND RQ = ?"),
                     {values.values[0], values.values[1]})) {
    return Status::Database(Reason("cannot replace the card's loading row"));
  }
  if (!conn_.Execute(CardLoadingStore().insert, values.values)) {
    return Status::Database(Reason("cannot store the card's loading row"));
  }
  return Status::Ok();
}

}  // namespace tervolin
