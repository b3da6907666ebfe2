// PumpCardInputFromFigure: a card and its well's record as the pump card's
// input, in SI units, with each point's time.
#include <algorithm>
#include <cmath>
#include <string>

#include "api.h"
#include "card_timing.h"
#include "rod_string.h"
#include "tervolin/pump_card.h"

namespace tervolin::pump {

Result<PumpCardInput> PumpCardInputFromFigure(const Figure& card, const JingParam& well,
                                              CardTiming timing) {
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

  const int n = card.PointCount;
  std::vector<double> w(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) w[static_cast<size_t>(k)] = card.Points[k].W;
  // Table Figure holds positions to a millimetre of travel.
  in.time_s = CardTimes(w, 60 / spm, 1 / (1000 * stroke), timing);
  for (int k = 0; k < n; ++k) {
    in.position_m.push_back(static_cast<double>(card.Points[k].W) * stroke);
    in.load_n.push_back(static_cast<double>(card.Points[k].F) * 10);  // hundredths of a kN
  }
  return in;
}

}  // namespace tervolin::pump
