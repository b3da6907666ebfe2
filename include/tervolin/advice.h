// What to do about a well: advice from its recent cards (condition and
// fillage, their trend and onset) and, where known, its loading. Each
// piece of advice says what to do, how urgently, and why in numbers; each
// number says whether it was measured on the cards, assumed (a typical
// well stood in for missing parameters) or is a setting of the caller.
//
//   std::vector<tervolin::AdviceCard> cards = ...;  // the well's stored cards
//   tervolin::AdviceOptions options;
//   options.now_s = now;
//   auto advice = tervolin::AdviseWell(cards, {}, options);
//   for (const tervolin::Advice& a : advice->advice) print(a.action, a.reason);
//
// Pure and reentrant: the caller passes the cards and its own "now";
// nothing is read from a clock, a file or kept between calls.
#ifndef TERVOLIN_ADVICE_H_
#define TERVOLIN_ADVICE_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tervolin/legacy/jing_param.h"
#include "tervolin/pump_card.h"
#include "tervolin/status.h"
#include "tervolin/visibility.h"
#include "tervolin/well_condition.h"

namespace tervolin {

// One stored card of the well as the advice reads it (table PumpCard's
// figures and points, the card's own rate).
struct AdviceCard {
  int64_t time_s = 0;  // seconds on any one clock, the same for all cards and now_s
  PumpCondition condition = PumpCondition::kUnknown;
  double confidence = 0;
  bool analysed = false;  // it has a pump card: the figures below are read from it
  double fillage = 0;     // 0..1
  double displacement_m3_per_day = 0;
  double gross_stroke_m = 0;
  double fluid_load_n = 0;
  double strokes_per_minute = 0;     // the card's rate; 0: unknown (the well's is taken)
  std::vector<PumpCardPoint> pump;   // the pump card's points; may be empty
};

// The rods, gearbox and counterbalance as a loading analysis found them
// on the well's newest card; unset: not known (no advice on them).
struct AdviceLoading {
  // The share of the modified Goodman range the most loaded section uses,
  // (Smax - Smin) / (Sa - Smin) (1: at the limit), and that section's
  // number from the top (tervolin/loading.h's goodman_loading).
  std::optional<double> rod_goodman_ratio;
  int rod_section = 1;
  // Peak net gearbox torque and the gearbox's rating, N·m.
  std::optional<double> gearbox_peak_torque_nm;
  std::optional<double> gearbox_rating_nm;
  // The counterbalance change that levels the upstroke and downstroke
  // torque peaks (N·m of moment for a crank unit; positive: add), and the
  // peaks' ratio.
  std::optional<double> counterbalance_change_nm;
  std::optional<double> torque_peak_ratio;  // upstroke peak / downstroke peak
  bool assumed = false;  // rests on assumed well data
};

// What is known of the well besides its cards.
struct AdviceWell {
  double strokes_per_minute = 0;   // its set rate, for cards without one; 0: unknown
  double plunger_diameter_m = 0;   // 0: unknown
  bool pump_assumed = false;       // pump figures are a typical well's
  // The rod string's stretch per newton, sum of L / (E A) over its
  // sections, m/N (0: unknown): a tag's spike compresses the rods by its
  // load times this, which is the travel the tag cuts.
  double rod_stretch_m_per_n = 0;
  bool rods_assumed = false;       // the rod string is a typical well's
  AdviceLoading loading;
};

struct AdviceOptions {
  int64_t now_s = 0;
  // The period, the silence allowed and the confidence a call needs, as
  // the well's status takes them.
  WellConditionOptions condition;
  // The fillage a pump should run at; below it the well is pumped off.
  double target_fillage = 0.85;
  // A controller's run before it stops, when the cards show no drawdown
  // to time it by, minutes.
  double controller_run_min = 120;
  // Added to the travel a tag shows when the spacing is changed, m.
  double spacing_margin_m = 0.05;
  // Fewest cards of the leading condition for a visit (a rate, a spacing,
  // a pump change); on fewer the advice is to watch.
  int min_cards = 3;
  double goodman_limit = 1.0;      // rods above this share of their allowance
  double gearbox_limit = 1.0;      // peak torque above this share of the rating
  double torque_balance = 0.15;    // peaks further apart than this share are out of level
};

// Kinds of advice. Names (AdviceKindName) are stable text.
enum class AdviceKind {
  kStopAndInspect,   // "stop_and_inspect": rod part, gas lock
  kNoData,           // "no_data": the controller link
  kPumpChange,       // "pump_change": a valve leak or worn pump
  kPumpingOff,       // "pumping_off": slow down or a pump-off controller
  kGasInterference,  // "gas_interference": gas-handling measures
  kTagging,          // "tagging": respace the pump
  kRodLoading,       // "rod_loading": rods over their allowance
  kGearboxLoading,   // "gearbox_loading": gearbox over its rating
  kCounterbalance,   // "counterbalance": torque out of level
  kLookAtCard,       // "look_at_card": no confident call
  kNothingToDo,      // "nothing_to_do": said, so silence is not taken for health
};
TERVOLIN_EXPORT std::string_view AdviceKindName(AdviceKind kind);

// How soon: 0 nothing to do, 1 watch, 2 this week, 3 today, 4 now.
enum class AdviceUrgency { kNone = 0, kWatch = 1, kThisWeek = 2, kToday = 3, kNow = 4 };
// "none", "watch", "this_week", "today", "now".
TERVOLIN_EXPORT std::string_view AdviceUrgencyName(AdviceUrgency urgency);

// Where a number comes from.
enum class AdviceBasis {
  kMeasured,  // "measured": read from the well's cards
  kAssumed,   // "assumed": rests on a typical well's figures
  kSetting,   // "setting": the caller's option or the well's record
};
TERVOLIN_EXPORT std::string_view AdviceBasisName(AdviceBasis basis);

// One number an advice rests on or gives, e.g. {"fillage", 0.52, "", measured}.
// Names are stable (snake case); units are SI or "spm", "h", "m3/d", "" for
// a share.
struct AdviceFigure {
  std::string name;
  double value = 0;
  std::string unit;
  AdviceBasis basis = AdviceBasis::kMeasured;
};

struct Advice {
  AdviceKind kind = AdviceKind::kNothingToDo;
  AdviceUrgency urgency = AdviceUrgency::kNone;
  std::string action;  // what to do, one line for people
  std::string reason;  // why, in numbers: the formula with its values
  std::vector<AdviceFigure> figures;
  // Ranked choices (gas-handling measures), each "what: why"; may be empty.
  std::vector<std::string> measures;
  PumpCondition condition = PumpCondition::kUnknown;  // the condition it answers
  int64_t since_s = 0;  // since when the condition has held; 0: not known
};

struct WellAdvice {
  WellConditionSummary status;  // as SummarizeWellCondition gives it
  // The first card of the period: a status.since_s equal to it held
  // before the period began (at least since then).
  int64_t period_start_s = 0;
  double fillage = 0;           // median of the period's analysed cards (0: none)
  int fillage_cards = 0;
  // Fillage change per day over the period (least squares; 0 under 3 cards).
  double fillage_trend_per_day = 0;
  std::vector<Advice> advice;   // most urgent first; never empty
  AdviceUrgency urgency = AdviceUrgency::kNone;  // the first advice's
};

// What a well record says for the advice: its rate n, plunger Dp and the
// rods' stretch from its sections (Gcd, Gzj; steel), each 0 where the
// record has none that is usable.
TERVOLIN_EXPORT AdviceWell AdviceWellOf(const JingParam& well);

// The figure of that name, or null.
TERVOLIN_EXPORT const AdviceFigure* FindAdviceFigure(const Advice& advice, std::string_view name);

// The advice for a well from its cards (any order; empty: no data). Fails
// with kInvalidArgument for options out of range (a target fillage outside
// (0, 1], a controller run or margin that is negative or not a number, the
// status options as SummarizeWellCondition checks them) or a card whose
// figures are not finite.
TERVOLIN_EXPORT Result<WellAdvice> AdviseWell(std::span<const AdviceCard> cards,
                                              const AdviceWell& well,
                                              const AdviceOptions& options = {});

}  // namespace tervolin

#endif  // TERVOLIN_ADVICE_H_
