// The pump chamber of the forward model: the volume under the plunger, its
// liquid and gas, the two check valves and their leaks. It turns the
// plunger's height into the load the plunger puts on the rods.
#ifndef TERVOLIN_PUMP_PUMP_CHAMBER_H_
#define TERVOLIN_PUMP_PUMP_CHAMBER_H_

#include <limits>

namespace tervolin::pump {

struct ChamberSettings {
  double plunger_area_m2 = 0;
  double discharge_pa = 0;         // tubing pressure over the plunger, Pd
  double intake_pa = 0;            // pressure below the standing valve, Pi < Pd
  double bulk_modulus_pa = 1.5e9;  // of the liquid
  double dead_volume_m3 = 0;       // chamber volume with the plunger at its lowest
  double swept_volume_m3 = 0;      // plunger area x plunger stroke
  double tv_conductance = 0;       // travelling valve leak, m3/s per Pa
  double sv_conductance = 0;       // standing valve leak, m3/s per Pa
  double fill = 1;                 // pump fillage to aim for
  bool gas = false;                // unfilled volume is free gas (else vapour)
  bool start_with_gas = false;     // chamber full of gas at intake pressure at the start
};

// Not thread-safe itself; each simulation owns one.
class PumpChamber {
 public:
  explicit PumpChamber(const ChamberSettings& settings);

  // Advances by dt with the plunger at height z above its lowest point
  // (below 0 counts as 0) and returns the load the plunger puts on the
  // rods, (Pd - p) x plunger area. Valves open when the chamber pressure p
  // would leave [Pi, Pd]: the standing valve lets the intake in (liquid,
  // gas or, with the well pumped off, nothing: vapour), the travelling
  // valve lets the chamber out (gas first: it gathers under the plunger).
  double Step(double z, double dt);

  // The plunger's stroke has been measured anew (m3 = area x stroke).
  void SetSweptVolume(double swept_volume_m3) { s_.swept_volume_m3 = swept_volume_m3; }
  double pressure() const { return p_; }

 private:
  void StartUpstroke();
  double Contents(double p) const;  // volume of the chamber's liquid and gas at p
  double SolvePressure(double volume) const;

  ChamberSettings s_;
  double liquid_ = 0;  // liquid volume at intake pressure, m3
  double gas_ = 0;     // gas amount p V (isothermal), Pa m3
  double p_ = 0;
  bool armed_ = false;  // the plunger has been in the upper half since the last upstroke began
  double lowest_ = 0;   // lowest z since then
  double liquid_budget_ = std::numeric_limits<double>::infinity();  // intake left this upstroke
  double gas_budget_ = 0;                                           // gas volume at Pi left
};

}  // namespace tervolin::pump

#endif  // TERVOLIN_PUMP_PUMP_CHAMBER_H_
