// The reads of tervolin::Database that summarise many cards for a page of
// the field: the newest card time, the card summaries of a well, each
// well's window of recent cards and the loading rows of the newest cards.
// They read indexes rather than rows wherever they can (a card's points
// make its rows large), on SQLite and PostgreSQL alike. Every value the
// caller gives is a bound parameter. Errors are values; nothing is shown
// or logged.
#ifndef TERVOLIN_STORAGE_SUMMARY_READS_H_
#define TERVOLIN_STORAGE_SUMMARY_READS_H_

#include <map>
#include <string>
#include <vector>

#include "storage/db_backend.h"
#include "tervolin/database.h"

namespace tervolin {

Result<std::string> ReadNewestCardTime(DbBackend& backend, const std::string& until,
                                       const std::string& well);
Result<std::vector<StoredFigure>> ReadCardSummaryRows(DbBackend& backend, bool postgres,
                                                      const CardFilter& filter);
Result<std::vector<WellWindow>> ReadWellWindowRows(DbBackend& backend, bool postgres,
                                                   const WellWindowFilter& filter);
Result<std::map<std::string, std::vector<RecentCard>>> ReadRecentCardRows(
    DbBackend& backend, bool postgres, int window, const std::string& until,
    const std::vector<std::string>* wells);
Result<std::vector<CardLoadingRow>> ReadNewestCardLoadingRows(DbBackend& backend,
                                                              const std::string& until);

}  // namespace tervolin

#endif  // TERVOLIN_STORAGE_SUMMARY_READS_H_
