// The steps of the card analysis. Each works on the state record it is
// handed; the driver GTLYCalc runs them in order on its own record.
#ifndef TERVOLIN_ANALYSIS_GTLY_STEPS_H_
#define TERVOLIN_ANALYSIS_GTLY_STEPS_H_

#include "analysis/gtly_state.h"
#include "tervolin/records.h"

namespace tervolin {

// The constants of the analysis, as the figures users compare with have
// always been made: pi in single precision, not the exact value.
constexpr float kPi = 3.1415925f;
constexpr double kGravity = 9.8;
constexpr float kElasticModulus = 2.1e11f;

// What one traverse did, step by step (index 0 unused).
struct TraverseTrace {
  float StepLen[kTraverseSteps + 1] = {};
  float StepGrad[kTraverseSteps + 1] = {};
  float StepEndP[kTraverseSteps + 1] = {};
  int Passes[kTraverseSteps + 1] = {};
  float Covered = 0;
  int LastStep = 0;
};

// Passes of one traverse step before it is accepted as it stands.
constexpr int kMaxTraversePasses = 100;

// Friction factor of a mixture Reynolds number; `previous` when Re is not
// a number.
float FrictionFactor(float re, float previous);

// Pressure traverse down the tubing: sets POut and PIn (MPa).
void CalcPumpPressure(GTLYState& s);
void CalcPumpPressure(GTLYState& s, TraverseTrace& trace);

struct Corners {
  int c1 = 0;
  int c2 = 0;
  int c3 = 0;
  int c4 = 0;
};

// First and last point (inclusive) of the window of each corner.
struct CornerWindow {
  int first = 0;
  int last = 0;
};
CornerWindow CornerWindowOf(int corner, int n);

// Distance between two points of the scaled card, formed in double.
float Distance(float xi, float yi, float xj, float yj);

// Corner weight of point k with neighbours p and q: the product of the
// triangle's sides over two, times its area; 0 for a degenerate triangle.
float CornerWeight(float xk, float yk, float xp, float yp, float xq, float yq);

// Fills CardX/CardY from the card, finds the four corners and straightens
// the card next to corners 1 and 4. The card has kMinAnalysedPoints to
// kMaxCardPoints points. weights, when given, receives the smoothed corner
// weight of every point.
Corners FindCorners(GTLYState& s, const Figure& card, float* weights = nullptr);

// Stretch, travel ratios, pressure ratio and fill factor.
void CalcFill(GTLYState& s, const Figure& card, const Corners& corners);

// QFill from Fill.
void CalcFillProduction(GTLYState& s);

// QEst1, QEst2 and QAvg with the valve-timing losses. Returns false and
// writes nothing when a crank position lies outside the stroke; the user is
// told once per analysis.
bool CalcTimingLoss(GTLYState& s);

// Reconciles QFill with the timing estimates (at most 10001 passes) and
// sets QActual; returns the passes made.
int Reconcile(GTLYState& s);

// Crank time (s) of position x at n strokes per minute.
float CrankTime(float x, float n);

// Marks the card refused (Refused) and, with a TellUser reporter, shows
// "功图参数有误，请重新获得" once per analysis.
void RefuseCard(GTLYState& s);

}  // namespace tervolin

#endif  // TERVOLIN_ANALYSIS_GTLY_STEPS_H_
