// GTLYState: the working values of one card analysis. The analysis object
// owns one record and every GTLYCalc starts from it zeroed, so a result
// depends only on the card and its well, never on the card analysed before.
#ifndef TERVOLIN_ANALYSIS_GTLY_STATE_H_
#define TERVOLIN_ANALYSIS_GTLY_STATE_H_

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
  float StepP = 0;   // pressure rise per step
  float StepL = 0;   // current step length, m
  float Grad = 0;    // gradient of the current pass, Pa/m
  float Fric = 0;    // friction factor of the current pass
  float RhoMix = 0;  // mixture density of the current pass, kg/m3
  float PMid[kTraverseSteps + 1] = {};
  float TStep[kTraverseSteps + 1] = {};
  float POut = 0;  // pressure at pump depth in the tubing, MPa
  float PIn = 0;   // pump intake pressure, MPa

  // The card as the algorithm sees it: positions and loads scaled to 0..0.5.
  float CardX[kMaxCardPoints] = {};
  float CardY[kMaxCardPoints] = {};

  // Stretch and fill.
  float LoadScale = 0;
  float StrokeScale = 0;
  float FluidLoad = 0;
  float TubingOD = 0;
  float TubingArea = 0;
  float RodArea1 = 0;
  float RodArea2 = 0;
  float RodArea3 = 0;
  float Stretch = 0;
  float Ratio12 = 0;
  float Ratio34 = 0;
  float EffStroke = 0;
  float StrokeRatio = 0;
  float PressRatio = 0;
  float Fill = 0;

  // Productions, m3/d.
  float QFill = 0;
  float QEst1 = 0;
  float QEst2 = 0;
  float QAvg = 0;
  float QActual = 0;

  // The card was refused in this analysis and the user already told so.
  bool Refused = false;
};

}  // namespace tervolin

#endif  // TERVOLIN_ANALYSIS_GTLY_STATE_H_
