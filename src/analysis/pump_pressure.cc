// Pump pressure traverse: march down the tubing from the wellhead in steps
// of equal pressure through the gas, oil and water mixture.
#include <cmath>

#include "analysis/gtly_steps.h"

namespace tervolin {
namespace {

// Together with the pipe roughness, this is what the transition-range coefficients below are
// derived from.
constexpr float kRoughness = 0.00004572f;
constexpr double kAtmosphere = 101300;
constexpr double kStandardT = 293;
constexpr double kTempFactor = 0.057;
constexpr double kFrictionDivisor = 1.233;
constexpr double kSecondsPerDay = 86400;

struct TransitionCoefficients {
  float c1;
  float c2;
  float c3;
};

// The coefficients depend only on the constant roughness, so the powers are computed on the first
// call and the same static object serves every later one.
TransitionCoefficients Transition() {
  static const TransitionCoefficients k = [] {
    const double e = kRoughness;
    TransitionCoefficients c;
    c.c1 = static_cast<float>(0.026 * std::pow(e, 0.225) + 0.133 * e);
    c.c2 = static_cast<float>(22 * std::pow(e, 0.44));
    c.c3 = static_cast<float>(1.62 * std::pow(e, 0.134));
    return c;
  }();
  return k;
}

}  // namespace

// Picks the formula by Reynolds number: 64 / re up to 2000 (0.032 at 2000), the roughness-based
// fit between 2000 and 4000, and the power law from 4000 on (about 0.041 at 4000).
float FrictionFactor(float re, float previous) {
  const double r = re;
  // 2000 itself belongs to the laminar range.
  if (r <= 2000) return static_cast<float>(64 / r);
  if (r < 4000) {
    const TransitionCoefficients k = Transition();
    return static_cast<float>(4 * (k.c1 + k.c2 * std::pow(r, -static_cast<double>(k.c3))));
  }
  // This test must stay although the returns above seem to leave no other case: comparisons with
  // NaN are false, so NaN falls through to the previous factor.
  if (r >= 4000) return static_cast<float>(0.5 * std::pow(r, -0.32) + 0.0056);
  return previous;  // not a number
}

void CalcPumpPressure(GTLYState& s) {
  TraverseTrace trace;
  CalcPumpPressure(s, trace);
}

// Each step finds the tubing length over which pressure rises by StepP, repeating until the
// assumed length agrees with the computed one. The recorded steps then locate the pump depth lp.
void CalcPumpPressure(GTLYState& s, TraverseTrace& t) {
  const JingParam& w = s.Well;
  const double dn = w.Dn, lp = w.Lp, pwh = w.Pwh, smd = w.Smd, tyqmd = w.Tyqmd, yymd = w.Yymd,
               bo = w.Bo, rp = w.Rp, vw = w.Vw, rs = w.Rs, z = w.Z, u1 = w.U1, ug = w.Ug;
  const double qflow = s.QFlow;

  const float area = static_cast<float>(dn * dn * kPi / 4);
  t = TraverseTrace{};
  // 85 is only the first guess. StepL carries over, so each later step starts from the length the
  // step before it ended with.
  s.StepP = 500;
  s.StepL = 85;

  for (int i = 1; i <= kTraverseSteps; ++i) {
    for (int pass = 1;; ++pass) {
      t.Passes[i] = pass;
      s.PMid[i] = static_cast<float>(i * static_cast<double>(s.StepP) / 2 + pwh);
      // The assumed length feeds back through this temperature alone: it changes the gas volume,
      // then the density, the gradient and the next length.
      s.TStep[i] = static_cast<float>(i * kTempFactor * s.StepL / 2 + kStandardT);
      const double pmid = s.PMid[i], tstep = s.TStep[i];
      const float vg =
          static_cast<float>(kAtmosphere * tstep * z * (rp - rs) / (pmid * kStandardT));
      const float vt = static_cast<float>(bo + vg + vw);
      const float m = static_cast<float>(tyqmd * rp + yymd + smd * vw);
      s.RhoMix = static_cast<float>(static_cast<double>(m) / vt);
      const float reg =
          static_cast<float>(dn * qflow * (rp - rs) * tyqmd / (area * ug * kSecondsPerDay));
      const float rel = static_cast<float>(dn * qflow * m / (area * u1 * kSecondsPerDay));
      const float x = static_cast<float>((rp - rs) * tyqmd / (tyqmd * rs + yymd + smd * vw));
      // The exponents weigh the gas and liquid Reynolds numbers. With rp equal to rs, x is 0, a is
      // 0 and b is 1, so re is just rel.
      const float a = static_cast<float>(10.0 * x / (10.0 * x + 1));
      const float b = static_cast<float>(1 / std::exp(static_cast<double>(x)));
      const float re =
          static_cast<float>(std::pow(static_cast<double>(reg), static_cast<double>(a)) *
                             std::pow(static_cast<double>(rel), static_cast<double>(b)));
      s.Fric = FrictionFactor(re, s.Fric);
      const double rho = s.RhoMix, md = m;
      s.Grad = static_cast<float>(rho * kGravity + s.Fric * std::pow(qflow, 2) * std::pow(md, 2) /
                                                       (kFrictionDivisor * std::pow(dn, 5) * rho *
                                                        std::pow(kSecondsPerDay, 2)));
      t.StepGrad[i] = s.Grad;
      // A difference of up to 1 counts as settled and keeps the old length: 85 against 85.6 stays
      // 85, while 85 against 87 repeats the step with 87.
      const float next = static_cast<float>(static_cast<double>(s.StepP) / s.Grad);
      // A step whose length has not settled after the last pass is taken
      // with the length that pass used.
      if (std::fabs(static_cast<double>(next) - s.StepL) > 1.0 && pass < kMaxTraversePasses) {
        s.StepL = next;
        continue;
      }
      break;
    }
    t.StepLen[i] = s.StepL;
    t.Covered = static_cast<float>(static_cast<double>(t.Covered) + t.StepLen[i]);
    t.StepEndP[i] = static_cast<float>(i * static_cast<double>(s.StepP) + pwh);
    t.LastStep = i;
    if (static_cast<double>(t.Covered) >= lp) break;  // not a number goes on
  }

  const int k = t.LastStep;
  // Step 1 alone reached the pump: the step before it starts at the
  // wellhead with step 1's gradient.
  const double grad_before = k > 1 ? t.StepGrad[k - 1] : t.StepGrad[1];
  // With steps of 85 and lp at 120, Covered is 170 and k is 2, so the pump lies 120 - 170 + 85 =
  // 35 into step 2, counted from the end pressure of step 1.
  const double endp_before = k > 1 ? static_cast<double>(t.StepEndP[k - 1]) : pwh;
  const double hd = w.Hd, h = w.H;
  s.PIn = static_cast<float>((hd - (h - lp)) * s.RhoMix * kGravity / 1000000);
  s.POut =
      static_cast<float>((((lp - t.Covered) + t.StepLen[k]) * grad_before + endp_before) / 1000000);
}

}  // namespace tervolin
