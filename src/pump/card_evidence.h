// The physical features of a pump card (and its surface card) the
// diagnosis decides from. Each is a plain number with a unit, measured the
// same way whatever the condition; the rules that weigh them live in
// diagnosis.cc.
//
// Loads are in units of the measured fluid load F (upstroke less
// downstroke level), travels in shares of the gross stroke, so that the
// shapes do not depend on the well's size or on an assumed plunger.
#ifndef TERVOLIN_PUMP_CARD_EVIDENCE_H_
#define TERVOLIN_PUMP_CARD_EVIDENCE_H_

#include <optional>
#include <vector>

#include "strokes.h"
#include "tervolin/pump_card.h"

namespace tervolin::pump {

// What the surface card shows at one end of the stroke.
struct SurfaceSpike {
  enum class Seen {
    kNoSurfaceCard,
    kPositionJitters,  // the measured position jitters there too: no impact can be read
    kMeasured,
  };
  Seen seen = Seen::kNoSurfaceCard;
  double size = 0;  // kMeasured: the sharp local deviation, F (0 or more)
};

struct CardEvidence {
  // Load reaching the plunger: F against the load the pump should carry
  // (the expected fluid load, or with the pump assumed the surface card's
  // load range), 1.
  double load_ratio = 0;
  // Surface: peak polished-rod load over the rods' buoyant weight (given,
  // or estimated as the surface downstroke's median load), 1; 0 unknown.
  double peak_over_rod_weight = 0;
  bool rod_weight_estimated = false;
  // Surface: card area over stroke x peak load, 1; nothing without a
  // surface card (or one of no stroke or no load).
  std::optional<double> surface_work_ratio;
  // Pump card: load swing (max - min) over the reference load, 1, and its
  // area over gross stroke x swing, 1.
  double swing_ratio = 0;
  double pump_area_ratio = 0;

  // The downstroke's fall from the upstroke level (shares of the stroke,
  // from the bottom) where the load crosses 75 %, 50 % and 25 % of F.
  double fall75 = 1, fall50 = 1, fall25 = 1;
  double blur = 0;
  // (fall75 - fall50) / (fall50 - fall25): about 1 for a step the series
  // or the rods smoothed, 1.4 to 2.4 for gas compressed (steepest last).
  double fall_asymmetry = 1;
  // fall50 - fall25 over half a smoothed step's spread: a step at the end
  // of a slope (rods or damping, not gas) keeps it near 1.
  double fall_lower_half = 0;  // spread of the fall a vertical step gets from the series
  // How far the fall's spread goes from a vertical step's (0) towards the
  // gas compression curve's between the pump's pressures (1), 1.
  double gas_likeness = 0;
  // Travelling valve opening, share of the stroke: where the load reaches
  // the downstroke level (the 50 % crossing for an abrupt fall, the
  // compression curve followed to its end for a gradual one).
  double fillage = 0;

  // Upstroke: load mid stroke less load near the top (the travelling
  // valve loses it as the plunger slows), F. Downstroke: load near the
  // bottom less load mid stroke (the standing valve loses the chamber as
  // the plunger slows), F. Their common part is what a wrong damping
  // gives both strokes (velocity-proportional), and is taken off each.
  double upstroke_load_loss = 0;
  double downstroke_load_rise = 0;
  double damping_like = 0;
  // Pickup beyond what the tubing's stretch and the series explain, share
  // of the stroke.
  double pickup_excess = 0;

  // Tagging: the pump load's spike past the stroke-end level in the last
  // 4 % of the stroke, F; the surface card's sharp local deviation at the
  // same phase (the wave's travel allowed), F; and the surface card's
  // usual local deviation (ringing, noise), F.
  double bottom_spike = 0, top_spike = 0;
  SurfaceSpike surface_bottom_spike, surface_top_spike;
  double surface_roughness = 0;
};

// Measures the evidence of a pump card of at least kMinPumpCardPoints
// finite points and its strokes; harmonics is the series' length.
CardEvidence MeasureEvidence(const std::vector<PumpCardPoint>& points, const StrokeReading& s,
                             const PumpDiagnosisInput& in, int harmonics);

// The gas compression curve between intake and discharge pressure (ratio
// r = Pd / Pi > 1): the share of the fall's travel, from its start at the
// top, at which the load has fallen to `level` (1 at the start, 0 where
// the travelling valve opens).
double GasCurveShare(double r, double level);

}  // namespace tervolin::pump

#endif  // TERVOLIN_PUMP_CARD_EVIDENCE_H_
