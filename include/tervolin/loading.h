// What a card says about the well's loading, beside the pump's condition:
// the stress in each rod taper against the modified Goodman diagram and
// compression at the bottom of the string; the pump's intake pressure and
// the fluid level above it; the polished rod's and the pump's power; and,
// for a pumping unit of known geometry, the gearbox torque over the cycle
// with the counterbalance that would level it.
//
// All of it is read from the pump card's own wave-equation solution and
// the surface card: ComputeLoading takes the input ComputePumpCard took and
// the result it gave.
//
// Reentrant: no process-wide state. Errors come back as values; every
// figure is finite. Units are SI throughout (names say which).
#ifndef TERVOLIN_LOADING_H_
#define TERVOLIN_LOADING_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tervolin/pump_card.h"
#include "tervolin/status.h"
#include "tervolin/visibility.h"

namespace tervolin {

// ---------------------------------------------------------------------------
// Rods

// A steel sucker-rod grade and its minimum tensile strength T.
struct RodGrade {
  std::string_view name;                 // "K", "C", "D", "KD"
  double min_tensile_strength_pa = 0;    // T
};

// The grades ComputeLoading knows by name.
TERVOLIN_EXPORT std::span<const RodGrade> RodGrades();
// T of a grade by name (case-insensitive); kNotFound for another name.
TERVOLIN_EXPORT Result<double> RodGradeTensileStrength(std::string_view grade);

// Weight in air of a steel rod string with its couplings, N per metre, for
// a rod body of diameter_m: the tabulated figure of the nearest standard
// size within half a millimetre, else the steel body's weight with the
// table's share for couplings (8.7 %). 0 for a diameter not above 0.
TERVOLIN_EXPORT double RodWeightInAirNPerM(double diameter_m);

// ---------------------------------------------------------------------------
// Pumping unit

enum class UnitKind {
  kConventional,  // crank behind the saddle bearing (lever class I), weights on the cranks
  kPhasedCrank,   // crank ahead of it (class III), crank weights with a phase (Mark II type)
  kAirBalanced,   // crank ahead of it (class III), an air cylinder under the beam
};

// The crank's rotation seen with the well to the right.
enum class CrankRotation { kClockwise, kCounterClockwise };

// A beam pumping unit's geometry and counterbalance. Lengths are the
// standard dimensions: A saddle bearing to the polished rod (horsehead
// radius), C saddle bearing to equalizer bearing, I horizontal saddle
// bearing to crankshaft, K saddle bearing to crankshaft, P pitman
// (equalizer bearing to crank pin), R crank radius (pin to crankshaft).
//
// Crank angles are measured from 12 o'clock in the direction of rotation.
struct PumpingUnit {
  std::string designation;  // e.g. "C-320D-256-100"; may be empty
  UnitKind kind = UnitKind::kConventional;
  CrankRotation rotation = CrankRotation::kClockwise;
  double a_m = 0, c_m = 0, i_m = 0, k_m = 0, p_m = 0, r_m = 0;
  // Force at the polished rod that holds the beam level with the pitmans
  // off, down positive (a beam heavy behind the saddle).
  double structural_unbalance_n = 0;
  // Crank units: the cranks' and weights' moment about the crankshaft at
  // its largest (weights level with it), N m; the weights' phase, rad:
  // the angle of their centre from the usual place (in line with the crank
  // pin on a conventional unit, opposite it on a phased-crank unit),
  // positive ahead in the rotation.
  double counterbalance_moment_nm = 0;
  double counterbalance_phase_rad = 0;
  // Where known: the weight of the weights that slide along the cranks
  // (all cranks), N, so a change of moment reads as a move along them.
  double movable_weights_n = 0;
  // Air-balanced units: the counterbalance force at the polished rod, N.
  double air_counterbalance_n = 0;
  double gearbox_rating_nm = 0;     // peak torque rating; 0: not known
  double structure_rating_n = 0;    // polished rod load rating; 0: not known
  double stroke_m = 0;              // rated stroke; 0: not known
};

// The figures of a unit designation "<kind>-<torque>[D|S]-<load>-<stroke>"
// (kind C conventional, M phased crank, A air balanced, B beam balanced as
// conventional; torque in thousands of lbf in, load in hundreds of lbf,
// stroke in inches): ratings, stroke and kind, no geometry. kInvalidArgument
// for any other text.
TERVOLIN_EXPORT Result<PumpingUnit> ParseUnitDesignation(std::string_view designation);

// A unit of the catalogue by designation, with its geometry (the longest
// stroke's crank hole), unbalance and ratings; kNotFound when the
// catalogue has no such unit.
TERVOLIN_EXPORT Result<PumpingUnit> CatalogueUnit(std::string_view designation);
// The designations in the catalogue.
TERVOLIN_EXPORT std::vector<std::string> CatalogueDesignations();

// Polished rod position and torque factor of a unit at one crank angle.
struct UnitPosition {
  double position_m = 0;  // above the bottom of the stroke
  // Gearbox torque per newton of polished rod load, m: d position / d angle.
  double torque_factor_m = 0;
};

// The unit's kinematics at crank_angle_rad. kInvalidArgument for a
// geometry that cannot be assembled (a dimension not above 0, a pitman
// that cannot reach at some angle).
TERVOLIN_EXPORT Result<UnitPosition> UnitPositionAt(const PumpingUnit& unit,
                                                   double crank_angle_rad);

// ---------------------------------------------------------------------------
// What the well adds to the card

struct LoadingWell {
  // Per rod section from the surface down: the grade's name, or the
  // tensile strength T, Pa (0: by grade). A section with neither is taken
  // as grade D, and said so.
  std::vector<std::string> rod_grades;
  std::vector<double> tensile_strength_pa;
  double service_factor = 1.0;  // > 0
  // Tubing-head (wellhead) pressure and casing pressure when known;
  // absent: the card's wellhead pressure, and no casing pressure (0), each
  // said so in the result.
  std::optional<double> tubing_pressure_pa;
  std::optional<double> casing_pressure_pa;
  // The pumping unit; absent: no torque (said so).
  std::optional<PumpingUnit> unit;
  // How the crank angle of a card point is found: from its time at a
  // constant crank speed, or (false, times made up for the card) from its
  // position on the unit's stroke.
  bool times_measured = true;
};

// ---------------------------------------------------------------------------
// Result

struct TaperLoading {
  double top_depth_m = 0;
  double length_m = 0;
  double diameter_m = 0;
  double weight_in_air_n_per_m = 0;  // with couplings (RodWeightInAirNPerM)
  double max_load_n = 0;             // at the taper's top over the cycle
  double min_load_n = 0;
  double max_stress_pa = 0;          // load / rod body area
  double min_stress_pa = 0;
  std::string grade;                 // as given, or "D" when assumed
  bool grade_assumed = false;
  double tensile_strength_pa = 0;    // T
  double allowable_stress_pa = 0;    // Sa = (T / 4 + 0.5625 Smin) SF
  // (Smax - Smin) / (Sa - Smin): the share of the Goodman range used (1: at
  // the limit).
  double goodman_loading = 0;
};

struct Loading {
  // Rods. Empty when the rod string is assumed (its stresses would be the
  // assumption's), said in rods_note.
  std::vector<TaperLoading> tapers;
  bool rods_assumed = false;
  std::string rods_note;
  double service_factor = 1.0;
  double highest_goodman_loading = 0;  // over the tapers (0: none)
  int highest_goodman_taper = -1;      // its index (-1: none)
  double rods_weight_in_air_n = 0;     // with couplings
  double rods_weight_in_fluid_n = 0;
  // Compression: the lowest load at the pump end of the rods over the
  // cycle; below 0 the bottom of the string is in compression (buckling
  // risk) over compression_length_m above the pump.
  double bottom_min_load_n = 0;
  bool bottom_in_compression = false;
  double compression_length_m = 0;

  // Power: the surface card's work per cycle x the rate, the pump card's,
  // and pump / polished rod.
  double polished_rod_power_w = 0;
  double pump_power_w = 0;
  double lift_efficiency = 0;

  // Intake pressure Pi = Pd - Fo / Ap, Pd the tubing-head pressure plus the
  // liquid's gradient over the pump depth; the fluid level above the pump
  // (Pi - casing pressure) / gradient and the depth to it from the surface.
  bool intake_known = false;
  std::string intake_note;  // what was given and what assumed, or why nothing
  bool tubing_pressure_given = false;
  bool casing_pressure_given = false;
  double discharge_pressure_pa = 0;
  double intake_pressure_pa = 0;
  double fluid_level_above_pump_m = 0;
  double depth_to_fluid_m = 0;

  // Gearbox torque (with a unit). Per card point in the pump card's order.
  bool torque_known = false;
  std::string torque_note;  // which unit, how the angles were found, or why no torque
  std::vector<double> crank_angle_rad;
  std::vector<double> rod_torque_nm;            // torque factor x (load - unbalance)
  std::vector<double> counterbalance_torque_nm; // what the counterbalance takes off
  std::vector<double> net_torque_nm;            // rod - counterbalance
  double peak_torque_nm = 0;                    // largest |net|
  double peak_upstroke_torque_nm = 0;
  double peak_downstroke_torque_nm = 0;
  double gearbox_rating_nm = 0;
  double gearbox_loading = 0;                   // peak / rating (0: no rating)
  // The load at the polished rod the counterbalance holds (at the crank's
  // 90 degrees), and the counterbalance that levels the upstroke and
  // downstroke peaks: its moment (crank units) or force (air), the change
  // from the present one, the peak it leaves and the change in words.
  double counterbalance_effect_n = 0;
  double balanced_counterbalance = 0;  // N m for cranks, N for air
  double counterbalance_change = 0;
  double balanced_peak_torque_nm = 0;
  std::string counterbalance_advice;
  // The permissible load curve: at each card point, the polished rod load
  // at which the net torque reaches the rating (upper on the upstroke,
  // lower on the downstroke); points where the torque factor is too small
  // to say are left out.
  std::vector<double> permissible_position_m;
  std::vector<double> permissible_load_n;
  std::vector<bool> permissible_upper;
};

// The loading of a card: input as ComputePumpCard took it, pump its
// result. Fails with kInvalidArgument for an input ComputePumpCard would
// refuse, a grade list or strength list longer than the rods, an unknown
// grade name, a strength or service factor not above 0, a pressure that is
// negative or not finite, or a unit that cannot be assembled (the message
// names the field).
TERVOLIN_EXPORT Result<Loading> ComputeLoading(const PumpCardInput& input,
                                               const PumpCardResult& pump,
                                               const LoadingWell& well = {});

// ---------------------------------------------------------------------------
// Stored per card

// A card's loading as table CardLoading keeps it beside its pump card
// (keyed as PumpCard: the well's name and the card's time), in the units
// of the command's JSON. Absent: not computed for the card (no tapers, no
// intake from the well's figures, no unit).
struct CardLoadingRow {
  std::string well_name;  // ID
  std::string test_time;  // RQ, "20yy-mm-dd hh:mm:ss"
  std::optional<double> goodman_loading;   // the highest over the tapers
  std::optional<int> goodman_taper;        // its taper, 1 at the top
  std::optional<double> bottom_min_load_kn;
  std::optional<double> compression_length_m;  // 0: not in compression
  std::optional<double> polished_rod_power_kw;
  std::optional<double> pump_power_kw;
  std::optional<double> intake_pressure_mpa;
  std::optional<double> fluid_level_m;     // above the pump
  std::optional<double> depth_to_fluid_m;
  std::optional<double> peak_torque_knm;
  std::optional<double> gearbox_loading;   // peak / rating
  std::optional<double> counterbalance_change;  // kN m on cranks, kN for air
  std::string assumed;  // what was assumed, e.g. "grades, casing pressure"; empty: nothing
};

}  // namespace tervolin

#endif  // TERVOLIN_LOADING_H_
