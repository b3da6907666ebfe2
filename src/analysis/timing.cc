// Valve timing and production: the fill factor and the corner-distance
// ratios as daily volumes.
#include <cmath>

#include "analysis/gtly.h"
#include "analysis/gtly_steps.h"
#include "platform/gbk.h"

namespace tervolin {
namespace {

// 1440 x pi x Dp x Dp x EffStroke x n x last / 4, multiplied in this order.
float Production(const GTLYState& s, double last) {
  const double dp = s.Well.Dp;
  return static_cast<float>(1440.0 * kPi * dp * dp * s.EffStroke * s.Well.n * last / 4);
}

// A crank position must lie within the stroke.
bool InStroke(float x) { return !(static_cast<double>(x) * x > 1.0); }

}  // namespace

void RefuseCard(GTLYState& s) {
  if (s.Refused) return;
  s.Refused = true;
  static const CString text = Gbk(kRefusedText);
  ReportBox(s.TellUser, text);
}

float CrankTime(float x, float n) {
  const double xd = x;
  const float theta =
      static_cast<float>(static_cast<double>(kPi) / 2 - std::atan(xd / std::sqrt(1 - xd * xd)));
  return static_cast<float>(30.0 * theta / (static_cast<double>(kPi) * n));
}

void CalcFillProduction(GTLYState& s) { s.QFill = Production(s, s.Fill); }

bool CalcTimingLoss(GTLYState& s) {
  const double e = s.StrokeRatio, r12 = s.Ratio12, r34 = s.Ratio34, pr = s.PressRatio;
  const float n = s.Well.n;

  // Each position is tested just before its time is taken.
  float t[7];
  const float x[7] = {0,
                      static_cast<float>(2 * e * r12 - 1),
                      static_cast<float>(1 - 2 * e * r12),
                      static_cast<float>(2 * e * r34 - 1),
                      static_cast<float>(2 * e * r34 - 1),
                      static_cast<float>(1 - 2 * e * r34),
                      static_cast<float>(2 * e * r12 - 1)};
  for (int i = 1; i <= 3; ++i) {
    if (!InStroke(x[i])) {
      RefuseCard(s);
      return false;
    }
    t[i] = CrankTime(x[i], n);
  }
  const float loss1 = static_cast<float>((1 - r12) * (1 - pr) * (2.0 * t[2] + t[1] + t[3]) / t[1]);
  for (int i = 4; i <= 6; ++i) {
    if (!InStroke(x[i])) {
      RefuseCard(s);
      return false;
    }
    t[i] = CrankTime(x[i], n);
  }
  // Loss2 begins with (Ratio12 - 1): the sign that the estimates rely on.
  const float loss2 = static_cast<float>((r12 - 1) * (1 - pr) * (2.0 * t[5] + t[4] + t[6]) / t[5]);

  const double fill = s.Fill;
  s.QEst1 = Production(s, fill - loss1);
  s.QEst2 = Production(s, fill - loss2);
  s.QAvg = static_cast<float>((static_cast<double>(s.QEst2) + s.QEst1) / 2);
  return true;
}

}  // namespace tervolin
