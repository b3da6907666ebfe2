// A beam pumping unit's four-bar linkage: crank, pitman, beam and the
// frame between saddle bearing and crankshaft. From the crank angle, the
// beam's angle in closed form, the polished rod's position (the horsehead
// keeps the rod at arc length A x beam angle) and the torque factor by
// statics (the pitman a two-force member, the beam in moment balance).
#ifndef TERVOLIN_LOADING_UNIT_KINEMATICS_H_
#define TERVOLIN_LOADING_UNIT_KINEMATICS_H_

#include <vector>

#include "tervolin/loading.h"

namespace tervolin::loading {

class UnitModel {
 public:
  // kInvalidArgument naming the field for a dimension that is not a
  // finite number above 0, K not above I, or a linkage that does not
  // close at some crank angle.
  static Result<UnitModel> Make(const PumpingUnit& unit);

  // Position above the bottom of the stroke and torque factor at a crank
  // angle (any real number; radians from 12 o'clock in the rotation).
  UnitPosition At(double crank_angle_rad) const;
  double stroke_m() const { return stroke_m_; }
  double bottom_angle_rad() const { return bottom_rad_; }  // in [0, 2 pi)
  double top_angle_rad() const { return top_rad_; }
  const PumpingUnit& unit() const { return unit_; }
  // The position on a grid of kGrid angles from 0 (for fast look-up).
  static constexpr int kGrid = 360;
  double GridPosition(int j) const { return grid_[static_cast<size_t>(j % kGrid)]; }

 private:
  // The beam's angle, and with p the position and torque factor; false
  // where the linkage does not close.
  bool BeamAngle(double crank_angle_rad, double* beam_rad, UnitPosition* p) const;

  PumpingUnit unit_;
  double class_sign_ = -1;  // -1: equalizer and crank behind the saddle; +1 ahead
  double height_m_ = 0;     // saddle bearing above the crankshaft, sqrt(K^2 - I^2)
  double rotation_ = 1;     // +1 clockwise
  double lowest_beam_rad_ = 0;
  double stroke_m_ = 0, bottom_rad_ = 0, top_rad_ = 0;
  std::vector<double> grid_;
};

}  // namespace tervolin::loading

#endif  // TERVOLIN_LOADING_UNIT_KINEMATICS_H_
