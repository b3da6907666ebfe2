// What the rules read from a well's cards: the period, its fillage and
// rate, the delivery before an onset, and the words and numbers the
// advice is written with.
#ifndef TERVOLIN_ADVICE_CARD_FIGURES_H_
#define TERVOLIN_ADVICE_CARD_FIGURES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tervolin/advice.h"

namespace tervolin::advice {

// The well's cards in time order with what every rule reads from them.
struct WellHistory {
  std::vector<const AdviceCard*> cards;   // all, oldest first
  std::vector<const AdviceCard*> period;  // those of the status's period
  WellConditionSummary status;
  const AdviceWell* well = nullptr;
  const AdviceOptions* options = nullptr;
  // Median fillage of the period's analysed cards; nullopt without one.
  std::optional<double> fillage;
  int fillage_cards = 0;
  double fillage_trend_per_day = 0;
  // The rate: the period's cards' median (measured), else the well's set
  // rate (setting); nullopt when neither is known.
  std::optional<double> spm;
  AdviceBasis spm_basis = AdviceBasis::kMeasured;
};

double Median(std::vector<double> values);  // 0 for none
double Quantile(std::vector<double> values, double q);
// Least-squares slope of y over x; 0 for fewer than three points or no spread of x.
double Slope(const std::vector<double>& x, const std::vector<double>& y);

// Whether a card's call counts, as the status counts it.
bool Confident(const AdviceCard& card, const AdviceOptions& options);

// The period's analysed cards of a condition, or of any when unknown is given.
std::vector<const AdviceCard*> CardsOf(const WellHistory& h, PumpCondition condition);
int CountOf(const WellHistory& h, PumpCondition condition);

// The median delivery of the confident full cards before `before_s`, with
// their number; nullopt when there are none.
struct Delivery {
  double m3_per_day = 0;
  int cards = 0;
};
std::optional<Delivery> DeliveryBefore(const WellHistory& h, int64_t before_s);

// "12.3" with the given decimals; "-" for a value that is not finite.
std::string Fixed(double value, int decimals);
// "52 %" of a share.
std::string Percent(double share);
// "2026-12-06 03:00" of seconds (UTC of the tables' clock).
std::string TimeText(int64_t seconds);
// "2 d 4 h", "35 min".
std::string DurationText(int64_t seconds);

// " since 2026-12-06 03:00", " since at least 2026-12-06 03:00 (the whole
// period)" when the run began with the period; "" for no onset.
std::string SinceText(const WellHistory& h);

void AddFigure(Advice& a, std::string name, double value, std::string unit, AdviceBasis basis);

}  // namespace tervolin::advice

#endif  // TERVOLIN_ADVICE_CARD_FIGURES_H_
