// The reads of tervolin::Database on one backend connection: cards of
// table Figure with their PumpCard rows, the newest card of every well,
// and the wells' parameters. Statements are fixed texts; every value the
// caller gives is a bound parameter. Errors are values; nothing is shown
// or logged.
#ifndef TERVOLIN_STORAGE_CARD_READS_H_
#define TERVOLIN_STORAGE_CARD_READS_H_

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "storage/db_backend.h"
#include "tervolin/database.h"

namespace tervolin {

// The part of a statement over table Figure (alias f) a filter makes:
// " WHERE ..." with its order and limit, and the values it binds.
struct CardSelection {
  std::string where;
  std::vector<std::string> params;
};
// kInvalidArgument for a filter value that does not check out.
Result<CardSelection> CardSelectionOf(const CardFilter& filter);

// kInvalidArgument for a well name that is empty or cannot be written in
// GBK (it would not come back as the same name).
Status CheckWellName(const std::string& well);

// Runs a read; a failure is kDatabase "cannot read <what>: <message>".
Result<DbRows> RunRead(DbBackend& backend, const std::string& sql,
                       const std::vector<std::string>& params, const char* what);

Result<std::vector<StoredFigure>> ReadCardRows(DbBackend& backend, const CardFilter& filter);
Result<std::vector<WellNewestCard>> ReadNewestCardRows(DbBackend& backend, const std::string& after,
                                                       size_t limit, bool pump_cards);
Result<std::map<std::string, JingParam>> ReadWellRows(DbBackend& backend);
Result<std::optional<GTDATA>> ReadPacketRow(DbBackend& backend, const std::string& well,
                                            const std::string& test_time);
Result<std::vector<Result<std::optional<GTDATA>>>> ReadPacketRows(
    DbBackend& backend, bool postgres,
    const std::vector<std::pair<std::string, std::string>>& cards);

}  // namespace tervolin

#endif  // TERVOLIN_STORAGE_CARD_READS_H_
