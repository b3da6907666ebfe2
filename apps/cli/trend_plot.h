// The trend of one well on any drawing surface: production (with the
// theoretical production dashed), pump efficiency and pump fillage over
// the test times, three panels on one time axis.
#ifndef TERVOLIN_APPS_CLI_TREND_PLOT_H_
#define TERVOLIN_APPS_CLI_TREND_PLOT_H_

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "tervolin/cdc.h"

namespace tervolin::app {

struct TrendPoint {
  std::time_t time = 0;           // test time (as UTC: only differences count)
  double theoretical = 0;         // m3/d
  double production = 0;          // m3/d
  double efficiency = 0;          // ratio
  std::optional<double> fillage;  // ratio, when the pump card is stored
};

// A line of the trend breaks where two cards are more than kGapIntervals
// of the usual (median) interval apart.
constexpr int kGapIntervals = 3;

// The longest time between two cards the trend joins with a line (0 for
// fewer than two distinct times: nothing to join).
std::time_t GapStep(const std::vector<TrendPoint>& points);

// Draws into rect; points in time order. title is UTF-8. Every card gets a
// mark; lines break over gaps (GapStep). The time axis has dated grid
// lines. Draws the axes and a note when there are no points.
void DrawTrend(CDC& dc, const CRect& rect, const std::string& title,
               const std::vector<TrendPoint>& points);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_CLI_TREND_PLOT_H_
