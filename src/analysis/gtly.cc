// GTLYCalc: the analysis driver.
#include "analysis/gtly.h"

#include <cmath>

#include "analysis/gtly_steps.h"

namespace tervolin {
namespace {

// Passes of the reconciliation of the fill-factor production with the
// timing estimates: a counter from 0 to 10000 inclusive.
constexpr int kReconcilePasses = 10001;

}  // namespace

int Reconcile(GTLYState& s) {
  const double dp = s.Well.Dp;
  int passes = 0;
  for (int pass = 0; pass < kReconcilePasses; ++pass) {
    const float r = static_cast<float>(std::fabs(static_cast<double>(s.QFill) - s.QAvg) / s.QFill);
    if (!(r > 0.9)) break;  // not a number ends it like a small ratio
    ++passes;
    s.QFill = s.QAvg;
    s.Fill = static_cast<float>(static_cast<double>(s.QAvg) * 4 /
                                (1440.0 * kPi * dp * dp * s.EffStroke * s.Well.n));
    if (!CalcTimingLoss(s)) break;
  }
  s.QActual = s.Refused ? 0.0f : s.QAvg;
  return passes;
}

GTLYResult GTLY::GTLYCalc(const JingParam& well, const Figure& card) {
  return AnalyseOn(state_, well, card, reporter_);
}

GTLYResult AnalyseOn(GTLYState& s, const JingParam& well, const Figure& card, Reporter* tell_user) {
  s = GTLYState{};
  s.TellUser = tell_user;

  const double dp = well.Dp;
  s.QTheory = static_cast<float>(1440.0 * well.sl * well.n * kPi * dp * dp / 4);
  s.Well = well;
  s.QFlow = s.QTheory;

  GTLYResult result;
  result.QTheory = s.QTheory;
  // The corner windows need 73 points; the working arrays hold a full card.
  if (card.PointCount < kMinAnalysedPoints || card.PointCount > kMaxCardPoints) {
    RefuseCard(s);
    return result;
  }

  CalcPumpPressure(s);
  const Corners corners = FindCorners(s, card);
  CalcFill(s, card, corners);
  CalcFillProduction(s);
  CalcTimingLoss(s);

  // A refused card reports no production rather than a held estimate.
  if (s.Refused || s.QAvg == 0) {
    result.QActual = s.QActual;
    return result;
  }

  Reconcile(s);
  // Parameters that make no sense (a well missing from JingCS reads as
  // zeros, a zero tubing diameter) end in a production that is not a
  // number; report none rather than store and show "nan".
  if (!std::isfinite(s.QActual)) s.QActual = 0;
  result.QActual = s.QActual;
  return result;
}

}  // namespace tervolin
