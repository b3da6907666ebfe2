// Every well's advice and events from the working folder's stored cards:
// what the digest and the viewer's today page show. Each well's cards of
// the period before now (for its status and advice) and of a window
// before the events' start (so each event is found as the whole history
// would find it), with its pump card; its rate, plunger and rod string
// from JingCS.
#ifndef TERVOLIN_APPS_FIELD_FIELD_ADVICE_H_
#define TERVOLIN_APPS_FIELD_FIELD_ADVICE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tervolin/advice.h"
#include "tervolin/database.h"
#include "tervolin/jing_param.h"
#include "tervolin/well_events.h"

namespace tervolin::app {

struct FieldAdviceOptions {
  // Seconds on the tables' clock (SecondsOfTableTime); unset: the field's
  // newest card, so a field read late reads as it was.
  std::optional<int64_t> now_s;
  // Events of the last since_s before now, or before the field's newest
  // card when that is earlier (a field gone silent).
  int64_t since_s = 24 * 3600;
  AdviceOptions advice;         // its now_s is set from the above
  std::optional<std::string> well;  // one well only
  // The rods' and the gearbox's loading on each well's newest card (the
  // events do not need it).
  bool loading = true;
};

struct WellAdviceEntry {
  std::string well;
  WellAdvice advice;
  std::vector<WellEvent> events;  // of the period (FieldAdviceOptions::since_s), oldest first
  std::string newest_time;        // its newest card's table time; empty: none
  bool has_parameters = false;    // JingCS has its row
};

struct FieldAdvice {
  int64_t now_s = 0;
  int64_t since_s = 0;
  std::string now_time;  // now as a table time
  // Most urgent first; then the more severe status, the earlier onset, the name.
  std::vector<WellAdviceEntry> wells;
};

// The advice's card of a stored card with its PumpCard row (if any).
AdviceCard AdviceCardOf(const StoredFigure& card, int64_t time_s);

// Reads and advises every well that has cards (and the wells of JingCS
// without any, as no data). Fails when the database cannot be read or the
// options are refused.
Result<FieldAdvice> ReadFieldAdvice(Database& db, const FieldAdviceOptions& options);

// Whether the well's first advice asks for a visit this week or sooner.
bool NeedsAction(const WellAdviceEntry& well);

// "gas interference" of a condition's stable name.
std::string ConditionWords(PumpCondition condition);

// The well's status for people: "fluid pound 20 of 24 cards since
// 2026-12-06 03:00", "no data: last card 2026-12-06 03:00".
std::string StatusText(const WellAdvice& advice);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_FIELD_FIELD_ADVICE_H_
