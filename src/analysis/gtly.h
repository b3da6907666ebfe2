// GTLY: the card analysis algorithm (pressure traverse, corners, stretch
// and fill, valve timing, reconciliation) over the state record it owns.
#ifndef TERVOLIN_ANALYSIS_GTLY_H_
#define TERVOLIN_ANALYSIS_GTLY_H_

#include "analysis/gtly_state.h"
#include "tervolin/jing_param.h"
#include "tervolin/records.h"

namespace tervolin {

struct GTLYResult {
  float QTheory = 0;  // theoretical displacement, m3/d
  float QActual = 0;  // production the card shows, m3/d
};

// What a refused card is told, UTF-8 (the message box shows it in GBK).
inline constexpr char kRefusedText[] = "功图参数有误，请重新获得";

// The whole analysis on a state record of the caller's: s starts afresh,
// refusals boxed through tell_user (null: only marked in s.Refused), and
// holds the working values afterwards. Reentrant for distinct records
// when tell_user is null.
GTLYResult AnalyseOn(GTLYState& s, const JingParam& well, const Figure& card, Reporter* tell_user);

// The analysis object: its state record holds the working values of the
// last analysis (kept for whoever reads them after it).
class GTLY {
 public:
  // Refusals are boxed through reporter; null reports nothing.
  explicit GTLY(Reporter* reporter = nullptr) : reporter_(reporter) {}
  virtual ~GTLY() = default;
  void set_reporter(Reporter* reporter) { reporter_ = reporter; }

  // well has n and sl already replaced by the card's rate and stroke.
  // card is the caller's copy; the caller's own card is never touched.
  GTLYResult GTLYCalc(const JingParam& well, const Figure& card);

  const GTLYState& state() const { return state_; }
  GTLYState& state() { return state_; }
  void Reset() { state_ = GTLYState{}; }

 private:
  GTLYState state_;
  Reporter* reporter_ = nullptr;
};

}  // namespace tervolin

#endif  // TERVOLIN_ANALYSIS_GTLY_H_
