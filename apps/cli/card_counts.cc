/*
 * Turns the outcome in a card's report into the counter it raises and the word its line shows.
 * Skipped and refused cards leave the switch and share one count; analysed is counted separately,
 * whatever storing came to.
 */
#include "cli/card_counts.h"

#include "cli/ingest_pipeline.h"
#include "tervolin/card_writer.h"

namespace tervolin::app {

std::string CountTried(const CardReport& report, CardCounts& counts) {
  if (report.analysed) ++counts.analysed;
  switch (report.outcome) {
    case CardStore::kStored:
      ++counts.stored;
      return "stored";
    case CardStore::kAlreadyStored:
      ++counts.already;
      return "already stored";
    case CardStore::kSkipped:
    case CardStore::kRefused:
      break;
    case CardStore::kFailed:
      ++counts.failed;
      return "failed";
  }
  ++counts.refused;
  return "refused";
}

}  // namespace tervolin::app
