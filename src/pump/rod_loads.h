// The load along the rod string over the cycle: the damped wave equation's
// solution for the pump card (Gibbs' harmonics of the surface card) carried
// to any depth, not only the pump's. What rod stress and compression are
// read from.
#ifndef TERVOLIN_PUMP_ROD_LOADS_H_
#define TERVOLIN_PUMP_ROD_LOADS_H_

#include <complex>
#include <span>
#include <vector>

#include "tervolin/pump_card.h"
#include "tervolin/status.h"

namespace tervolin::pump {

// The surface card's series and the rod string it is carried down, made
// once and asked at as many depths as wanted.
class RodLoads {
 public:
  // For a card already computed: its input, the damping nu and the
  // harmonics the pump card used (PumpCardResult::damping and
  // harmonics_used). The card is read in its physical order (a counter-
  // clockwise card reversed, as ComputePumpCard does). Fails with
  // kInvalidArgument where ComputePumpCard would.
  static Result<RodLoads> Make(const PumpCardInput& input, double damping, int harmonics);

  // The dynamic load (the load less the whole string's buoyant weight, as
  // the wave equation carries it) at depth_m (0..the string's length) at
  // every point of the card, in the physical order.
  void DynamicLoadAt(double depth_m, std::vector<double>* load_n) const;

  double rods_length_m() const { return rods_length_m_; }
  // The buoyant weight the dynamic load was taken from, N.
  double buoyant_weight_n() const { return buoyant_weight_n_; }
  bool reversed() const { return reversed_; }

 private:
  std::vector<double> time_s_;
  double period_s_ = 0;
  std::vector<RodSection> rods_;
  double modulus_pa_ = 0, density_kg_m3_ = 0, fluid_density_kg_m3_ = 0;
  double wave_speed_m_s_ = 0, damping_per_s_ = 0;
  double rods_length_m_ = 0, buoyant_weight_n_ = 0;
  bool reversed_ = false;
  double mean_position_ = 0, mean_load_ = 0;
  std::vector<std::complex<double>> surface_u_, surface_f_;  // harmonics 1..n
  // cos and sin of h w t at every point, harmonic h = 1..n one row each.
  std::vector<double> cos_, sin_;
};

}  // namespace tervolin::pump

#endif  // TERVOLIN_PUMP_ROD_LOADS_H_
