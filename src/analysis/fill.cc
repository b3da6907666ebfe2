// Rod stretch and fill factor: the card measured between its corners.
#include <cmath>

#include "analysis/gtly_steps.h"

namespace tervolin {
namespace {

// Turns the card between its four corners into rod and tubing stretch, travel ratios and a fill
// factor, all left in the state record. It needs the scaled card from FindCorners and PIn and POut
// from CalcPumpPressure, so both must have run on the same record. The corner 2 to 3 load gives
// the stretch, the stretch shortens the travel, and the corner 3-4 distance over that travel,
// corrected by the pressure ratio, becomes Fill.
struct TubingBand {
  double above;
  double below;
  float od;
};

// Tubing outer diameter by inner diameter (m), bounds excluded.
constexpr TubingBand kTubingBands[] = {
    {0.039, 0.041, 0.0483f},
    {0.049, 0.051, 0.0603f},
    {0.061, 0.062, 0.073f},
    {0.075, 0.077, 0.0889f},
};

constexpr double kPolytropic = 1.125;
constexpr float kCap = 0.99f;

float RodArea(double diameter) { return static_cast<float>(diameter * diameter * kPi / 4); }

float CardDistance(const GTLYState& s, int i, int j) {
  return Distance(s.CardX[i], s.CardY[i], s.CardX[j], s.CardY[j]);
}

}  // namespace

void CalcFill(GTLYState& s, const Figure& card, const Corners& c) {
  const JingParam& w = s.Well;
  const double stroke = card.chongcheng;
  const double max = card.MaxF, min = card.MinF;

  // Chart divisions; kept in double so that no stroke or load, however
  // wild, makes the truncation undefined.
  const double nx = std::trunc(stroke) + 1;
  // A maximum of 50 gives (2 + 1) * 20 = 60 divisions, 160 gives 180, and anything above gives
  // 220.
  const double ny = max > 160 ? 220 : (std::trunc(max / 20) + 1) * 20;
  s.LoadScale = static_cast<float>((max - min) / ny);
  s.StrokeScale = static_cast<float>(stroke / nx);

  const double d34 = CardDistance(s, c.c4, c.c3);
  const double d12 = CardDistance(s, c.c1, c.c2);
  s.FluidLoad = static_cast<float>(std::fabs(static_cast<double>(s.CardY[c.c2]) - s.CardY[c.c3]) *
                                   s.LoadScale);

  const double dn = w.Dn;
  for (const TubingBand& band : kTubingBands) {
    if (dn > band.above && dn < band.below) {
      s.TubingOD = band.od;
      break;
    }
  }

  // With gjs outside 1 to 3, Stretch keeps the 0 of a fresh record and the effective stroke is the
  // whole stroke.
  if (w.gjs >= 1 && w.gjs <= 3) {
    const double od = s.TubingOD;
    const double fluid = s.FluidLoad, h = w.H;
    s.RodArea1 = RodArea(w.Gzj1);
    s.TubingArea = static_cast<float>((od * od / 4 - dn * dn / 4) * kPi);
    // Sections in series carry the same load, so length over area is summed and divided by the
    // modulus once.
    double compliance = w.Gcd1 / static_cast<double>(s.RodArea1);
    if (w.gjs >= 2) {
      s.RodArea2 = RodArea(w.Gzj2);
      compliance += w.Gcd2 / static_cast<double>(s.RodArea2);
    }
    if (w.gjs == 3) {
      s.RodArea3 = RodArea(w.Gzj3);
      compliance += w.Gcd3 / static_cast<double>(s.RodArea3);
    }
    compliance += h / s.TubingArea;
    s.Stretch = static_cast<float>(compliance * fluid / kElasticModulus);
  }

  const float travel =
      static_cast<float>(std::fabs(static_cast<double>(s.CardX[c.c2]) - s.CardX[c.c4]) -
                         static_cast<double>(s.Stretch) * s.StrokeScale);
  s.Ratio34 = static_cast<float>(d34 / travel);
  if (s.Ratio34 > 1.0) s.Ratio34 = kCap;
  s.Ratio12 = static_cast<float>(d12 / travel);

  s.EffStroke = static_cast<float>(stroke - s.Stretch);
  s.StrokeRatio = static_cast<float>(static_cast<double>(s.EffStroke) / stroke);
  s.PressRatio = static_cast<float>(static_cast<double>(s.PIn) / s.POut);

  // No gas correction for an intake pressure below zero (or not a number).
  if (!(s.PIn >= 0)) return;
  const float k = static_cast<float>(1 / kPolytropic);
  const double pk = std::pow(static_cast<double>(s.PressRatio), static_cast<double>(k));
  // With Ratio34 0.8 and pk 0.13 this gives 0.67 / 0.87 = 0.77; a ratio below pk gives a negative
  // Fill.
  s.Fill = static_cast<float>((s.Ratio34 - pk) / (1 - pk));
  if (s.Fill > 1.0) s.Fill = kCap;
}

}  // namespace tervolin
