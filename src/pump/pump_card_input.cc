// PumpCardInputFromFigure and PumpCardInputFromWell: a card and its well's
// record as the pump card's input, in SI units, with each point's time.
// Both build the well's part the same way, so a card stored from a Figure
// and the same card given as positions and loads get the same pump card.
#include <algorithm>
#include <cmath>
#include <string>

#include "card_timing.h"
#include "platform/guarded.h"
#include "rod_string.h"
#include "tervolin/pump_card.h"

namespace tervolin {
namespace {

using pump::CardTimes;

// The well's rods, pump, fluid and pressures, at rate spm.
Result<PumpCardInput> WellPart(const JingParam& well, double spm) {
  if (well.gjs < 1 || well.gjs > 3) {
    return Status::InvalidArgument("well: gjs is not 1, 2 or 3");
  }
  if (Status s = pump::CheckPositive(spm, "stroke rate (card chongci, well n)"); !s.ok()) return s;
  if (Status s = pump::CheckPositive(well.Yymd + well.Smd * well.Vw, "well: Yymd + Smd Vw");
      !s.ok()) {
    return s;
  }
  if (Status s = pump::CheckPositive(1 + well.Vw, "well: 1 + Vw"); !s.ok()) return s;
  PumpCardInput in;
  const float lengths[3] = {well.Gcd1, well.Gcd2, well.Gcd3};
  const float diameters[3] = {well.Gzj1, well.Gzj2, well.Gzj3};
  for (int i = 0; i < well.gjs; ++i) in.rods.push_back({lengths[i], diameters[i]});
  in.pump_depth_m = well.Lp;
  in.plunger_diameter_m = well.Dp;
  // Oil and water mixed by volume: Vw of water to each unit of oil.
  in.fluid_density_kg_m3 = (well.Yymd + well.Smd * well.Vw) / (1 + well.Vw);
  in.strokes_per_minute = spm;
  in.wellhead_pressure_pa = std::max(0.0f, well.Pwh);
  // The intake's liquid head, as the analysis takes it: Hd - (H - Lp).
  const double submergence = static_cast<double>(well.Hd) - (well.H - well.Lp);
  in.intake_pressure_pa = std::max(0.0, submergence * in.fluid_density_kg_m3 * pump::kGravity);
  if (!std::isfinite(in.intake_pressure_pa)) in.intake_pressure_pa = 0;
  return in;
}

}  // namespace

Result<PumpCardInput> PumpCardInputFromFigure(const Figure& card, const JingParam& well,
                                              CardTiming timing) try {
  if (card.PointCount < 1) return Status::InvalidArgument("card: no points");
  if (card.PointCount > kMaxCardPoints) {
    return Status::InvalidArgument("card: PointCount is above " + std::to_string(kMaxCardPoints));
  }
  if (well.gjs < 1 || well.gjs > 3) {
    return Status::InvalidArgument("well: gjs is not 1, 2 or 3");
  }
  const double stroke = card.chongcheng > 0 ? card.chongcheng : well.sl;
  const double spm = card.chongci > 0 ? card.chongci : well.n;
  if (Status s = pump::CheckPositive(stroke, "stroke length (card chongcheng, well sl)"); !s.ok()) {
    return s;
  }
  Result<PumpCardInput> in = WellPart(well, spm);
  if (!in.ok()) return in;
  const int n = card.PointCount;
  std::vector<double> w(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) w[static_cast<size_t>(k)] = card.Points[k].W;
  // Table Figure holds positions to a millimetre of travel.
  in->time_s = CardTimes(w, 60 / spm, 1 / (1000 * stroke), timing);
  for (int k = 0; k < n; ++k) {
    in->position_m.push_back(static_cast<double>(card.Points[k].W) * stroke);
    in->load_n.push_back(static_cast<double>(card.Points[k].F) * 10);  // hundredths of a kN
  }
  return in;
} catch (...) {
  return CaughtStatus("pump card");
}

Result<PumpCardInput> PumpCardInputFromWell(const JingParam& well, std::vector<double> position_m,
                                            std::vector<double> load_n,
                                            std::vector<double> time_s,
                                            double strokes_per_minute) try {
  if (position_m.empty()) return Status::InvalidArgument("position_m: no points");
  if (position_m.size() > static_cast<size_t>(kMaxCardPoints)) {
    return Status::InvalidArgument("position_m: more than " + std::to_string(kMaxCardPoints) +
                                   " points");
  }
  if (load_n.size() != position_m.size() || (!time_s.empty() && time_s.size() != position_m.size())) {
    return Status::InvalidArgument("position_m, load_n and time_s differ in length");
  }
  if (Status s = pump::CheckFinite(position_m, "position_m"); !s.ok()) return s;
  double spm = strokes_per_minute;
  if (!(spm > 0) && time_s.size() >= 2) {
    // The card's own times: one period is its span and one step more.
    const double span = time_s.back() - time_s.front();
    const double period = span * static_cast<double>(time_s.size()) /
                          static_cast<double>(time_s.size() - 1);
    if (period > 0 && std::isfinite(period)) spm = 60 / period;
  }
  if (!(spm > 0)) spm = well.n;
  Result<PumpCardInput> in = WellPart(well, spm);
  if (!in.ok()) return in;
  if (time_s.empty()) {
    // Timed as a stored card of the same positions would be.
    const auto [lo, hi] = std::minmax_element(position_m.begin(), position_m.end());
    const double stroke = *hi - *lo;
    if (Status s = pump::CheckPositive(stroke, "position_m: stroke"); !s.ok()) return s;
    std::vector<double> w(position_m.size());
    for (size_t k = 0; k < w.size(); ++k) w[k] = (position_m[k] - *lo) / stroke;
    time_s = CardTimes(w, 60 / spm, 1 / (1000 * stroke), CardTiming::kAuto);
  }
  in->time_s = std::move(time_s);
  in->position_m = std::move(position_m);
  in->load_n = std::move(load_n);
  return in;
} catch (...) {
  return CaughtStatus("pump card");
}

}  // namespace tervolin
