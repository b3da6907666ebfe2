// GTLYState: the working values of one card analysis. The analysis object
// owns one record and every GTLYCalc starts from it zeroed, so a result
// depends only on the card and its well, never on the card analysed before.
#ifndef TERVOLIN_ANALYSIS_GTLY_STATE_H_
#define TERVOLIN_ANALYSIS_GTLY_STATE_H_

#include "platform/reporter.h"
#include "tervolin/jing_param.h"
#include "tervolin/records.h"

namespace tervolin {

// Steps of the pressure traverse; index 0 of the step arrays is unused.
constexpr int kTraverseSteps = 100;

// Cards with fewer points than this put the corner windows past the end.
constexpr int kMinAnalysedPoints = 73;

struct GTLYState {
  JingParam Well;     // parameters of the current analysis
  float QTheory = 0;  // theoretical displacement, m3/d
  float QFlow = 0;    // daily liquid volume of the traverse, m3/d

  // Pressure traverse (pressures in Pa while it runs).
  float StepP = 0;                       // pressure rise per step
  float StepL = 0;                       // current step length, m
  float Grad = 0;                        // gradient of the current pass, Pa/m
  float Fric = 0;                        // friction factor of the current pass
  float RhoMix = 0;                      // mixture density of the current pass, kg/m3
  float PMid[kTraverseSteps + 1] = {};   // mid-step pressure, Pa
  float TStep[kTraverseSteps + 1] = {};  // mid-step temperature, K
  float POut = 0;                        // pressure at pump depth in the tubing, MPa
  float PIn = 0;                         // pump intake pressure, MPa

  // The card as the algorithm sees it: positions and loads scaled to 0..0.5.
  float CardX[kMaxCardPoints] = {};  // position, 0..0.5
  float CardY[kMaxCardPoints] = {};  // load, 0..0.5

  // Stretch and fill.
  float LoadScale = 0;    // card load (MaxF's unit) per chart division
  float StrokeScale = 0;  // m per chart division
  float FluidLoad = 0;    // corner 2 to corner 3 load, in LoadScale's unit
  float TubingOD = 0;     // m
  float TubingArea = 0;   // m2
  float RodArea1 = 0;     // m2, per rod section
  float RodArea2 = 0;
  float RodArea3 = 0;
  float Stretch = 0;      // rod and tubing stretch, m
  float Ratio12 = 0;      // corner 1-2 distance over the travel, fraction
  float Ratio34 = 0;      // corner 3-4 distance over the travel, fraction
  float EffStroke = 0;    // stroke less the stretch, m
  float StrokeRatio = 0;  // EffStroke over the stroke, fraction
  float PressRatio = 0;   // PIn over POut
  float Fill = 0;         // fill factor, fraction

  // Productions, m3/d.
  float QFill = 0;
  float QEst1 = 0;
  float QEst2 = 0;
  float QAvg = 0;
  float QActual = 0;

  // The card was refused in this analysis (and, with a reporter, the user
  // was told so).
  bool Refused = false;
  // Where a refusal's box goes (the exports: the message box, as they have
  // always done); null for a caller that reads Refused itself.
  Reporter* TellUser = nullptr;
};

}  // namespace tervolin

#endif  // TERVOLIN_ANALYSIS_GTLY_STATE_H_
