// The pump (downhole) card of a sucker-rod pumping well: from the surface
// card and the rod string, the load on the plunger against its position,
// computed with the damped wave equation; the plunger strokes, the pump
// fillage and displacement read from it; a named pump condition; and the
// reverse, a forward model that makes a surface card from a rod string and
// a pump condition.
//
// Everything here is reentrant: no process-wide state, every function may
// run on many threads at once. Errors come back as values (status.h); no
// function returns a NaN or an infinite figure.
//
// Units are SI throughout: seconds, metres, newtons, pascals, kg/m3.
#ifndef TERVOLIN_PUMP_CARD_H_
#define TERVOLIN_PUMP_CARD_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tervolin/legacy/jing_param.h"
#include "tervolin/legacy/records.h"
#include "tervolin/status.h"
#include "tervolin/visibility.h"

namespace tervolin {

// ---------------------------------------------------------------------------
// Inputs

// One section of the rod string, listed from the surface down.
struct RodSection {
  double length_m = 0;    // > 0
  double diameter_m = 0;  // > 0
};

// Most rod sections a string may have (a well record carries up to three;
// splitting sections for a finer description is allowed).
constexpr int kMaxRodSections = 16;

// Fewest points a surface card must have.
constexpr int kMinPumpCardPoints = 8;

// How the pump card is computed from the surface card.
enum class PumpCardMethod {
  kGibbs,             // Gibbs: Fourier series, one harmonic at a time (default)
  kFiniteDifference,  // Everitt and Jennings: explicit differences marched down the rods
};

// Elastic modulus and density of steel rods.
constexpr double kSteelModulusPa = 2.1e11;
constexpr double kSteelDensityKgM3 = 7850.0;

// A surface card with its well, ready for ComputePumpCard.
struct PumpCardInput {
  // The surface card in time order over one pumping cycle, one entry per
  // point in each vector (same length). Times need not be equally spaced
  // but must not decrease, and span less than one period 60 / spm
  // (the point after the last is the first of the next cycle).
  std::vector<double> time_s;      // time of each point, s
  std::vector<double> position_m;  // polished rod position, m (up positive)
  std::vector<double> load_n;      // polished rod load, N (tension positive)

  std::vector<RodSection> rods;     // from the surface down, 1..kMaxRodSections
  double pump_depth_m = 0;          // > 0; the rods must reach it (within 1 %)
  double plunger_diameter_m = 0;    // > 0
  double fluid_density_kg_m3 = 0;   // produced liquid in the tubing, > 0
  double strokes_per_minute = 0;    // > 0; the period is 60 / spm seconds
  double wellhead_pressure_pa = 0;  // tubing pressure at the surface, >= 0
  double intake_pressure_pa = 0;    // pump intake pressure, >= 0

  double modulus_pa = kSteelModulusPa;           // rods' elastic modulus, > 0
  double rod_density_kg_m3 = kSteelDensityKgM3;  // rods' density, > 0
  double damping = 0.1;                          // dimensionless factor nu, >= 0
  // Calibrate the damping on the card itself: the nu (0.02..0.5) for which
  // the pump card's work over the cycle equals the hydraulic work its pump
  // did (the expected fluid load x the travel between the half-load
  // crossings), as the energy balance along the rods asks. An assumed
  // pump, a card that shows no such lift (no fluid load or one off the
  // expected by half, fill below 0.3) or needs a nu outside the range
  // keeps `damping`. Off: `damping` as given.
  bool calibrate_damping = true;
  // Fourier terms of the surface card that both methods take, >= 1
  // (capped at (points - 1) / 2): the series smooths measurement noise and
  // is what Gibbs' method solves; the finite differences march its values.
  int harmonics = 15;
  PumpCardMethod method = PumpCardMethod::kGibbs;

  // What the diagnosis may trust. A well without parameters, or a command
  // given no rods, takes a typical well: say so here, and the classes that
  // rest on that part (rod part, tagging, valve leaks on the rods;
  // the fluid load's expectation on the pump) get a capped confidence.
  bool rods_assumed = false;  // the rod string (its weight, stretch and damping)
  bool pump_assumed = false;  // pump depth, plunger, fluid density and pressures
  // Unanchored tubing stretches by F0 L / (E A) as the fluid load moves
  // onto it, which delays the pump card's pickup; anchored: none.
  bool tubing_anchored = false;
  double tubing_area_m2 = 0;  // steel cross-section; 0: a typical 73 mm tubing's
};

// How the point times of a Figure are found.
enum class CardTiming {
  // The decoder's whole ticks when the positions follow its rule, else
  // equal steps (measured positions, as controllers sample them).
  kAuto,
  kHarmonic,    // the decoder's rule: position = (1 - cos 2 pi t / T) / 2
  kEqualSteps,  // points equally spaced in time
};

// Builds the input of a card (positions as fractions of the stroke, loads
// in hundredths of a kN) and its well: rod sections from gjs, Gcd1..3 and
// Gzj1..3; pump depth Lp; plunger Dp; fluid density of oil Yymd and water
// Smd mixed by Vw (water volume per unit of oil volume); wellhead pressure
// Pwh; intake pressure the liquid head Hd - (H - Lp) (0 when negative).
// Stroke length and rate are the card's (chongcheng, chongci), or the
// well's (sl, n) where the card has 0. With kHarmonic each point's time
// inverts the decoder's position rule, on the upstroke or the downstroke
// as the order of the points says (times never go back). Positions are
// taken as rounded to a millimetre of travel, as table Figure holds them:
// near the turning points, where the rule is too flat to time a point by
// its rounded position, the times come from the decoder's whole ticks when
// the other points fall on them (1..4 ticks per point), else are spaced
// evenly between their neighbours'. So a card read back from the tables
// gets the times it had when it was decoded. With kAuto, a card whose
// positions do not fall on the decoder's ticks is taken at equal steps.
// Fails with kInvalidArgument naming the first unusable field.
TERVOLIN_EXPORT Result<PumpCardInput> PumpCardInputFromFigure(
    const Figure& card, const JingParam& well, CardTiming timing = CardTiming::kAuto);

// The same for a surface card given as positions (m) and loads (N) in time
// order, with their times or none: the well's part exactly as
// PumpCardInputFromFigure builds it, the rate strokes_per_minute, else
// the card's own (its times span one period less a step), else the
// well's n. Without times the points are timed as a stored card of the
// same positions would be (kAuto). So a card and the stored row of it get
// the same pump card. Fails with kInvalidArgument as there.
TERVOLIN_EXPORT Result<PumpCardInput> PumpCardInputFromWell(const JingParam& well,
                                                            std::vector<double> position_m,
                                                            std::vector<double> load_n,
                                                            std::vector<double> time_s = {},
                                                            double strokes_per_minute = 0);

// ---------------------------------------------------------------------------
// Result

// The pump's condition. The names (PumpConditionName) are stable: commands
// print them and tables store them.
enum class PumpCondition {
  kFull,                 // "full"
  kFluidPound,           // "fluid_pound": incomplete fill, abrupt load drop
  kGasInterference,      // "gas_interference": incomplete fill, gradual drop
  kGasLock,              // "gas_lock": gas only, neither valve works
  kTravellingValveLeak,  // "travelling_valve_leak"
  kStandingValveLeak,    // "standing_valve_leak"
  kHittingDown,          // "hitting_down": plunger strikes the bottom
  kHittingUp,            // "hitting_up": plunger strikes the top
  kRodPart,              // "rod_part": no fluid load reaches the plunger
  kUnknown,              // "unknown": no rule is confident
};

// The stable name of a condition, e.g. "fluid_pound".
TERVOLIN_EXPORT std::string_view PumpConditionName(PumpCondition condition);
// The condition of a stable name; kNotFound for any other text.
TERVOLIN_EXPORT Result<PumpCondition> PumpConditionFromName(std::string_view name);

// One point of the pump card.
struct PumpCardPoint {
  double position_m = 0;  // plunger position above its lowest point, m
  // Load the plunger puts on the rods, N, with the rods' own weight in the
  // liquid taken off (the buoyant-weight convention): about 0 while the
  // travelling valve is open, the fluid load while it is closed and the
  // standing valve open.
  double load_n = 0;
};

// The measurements the diagnosis decides from. Travels are shares of the
// gross stroke; load levels in % run from the downstroke level (0 %) to
// the upstroke level (100 %); loads are in N.
struct PumpCardFeatures {
  double upstroke_load_n = 0;        // load level of the upstroke (median, mid stroke)
  double downstroke_load_n = 0;      // load level of the downstroke (median, near the bottom)
  double expected_fluid_load_n = 0;  // pressure difference across the pump x plunger area
  double fluid_load_ratio = 0;       // (upstroke - downstroke level) / expected fluid load
  double drop_travel = 0;            // downstroke travel while the load falls from 75 % to 25 %
  double drop_onset = 0;             // downstroke travel while the load falls from 85 % to 50 %
  double pickup_travel = 0;          // upstroke travel from the bottom until the load passes 75 %
  double early_release = 0;    // travel before the top where the upstroke load fell below 75 %
  double early_pickup = 0;     // travel before the bottom where the downstroke load rose above 25 %
  double bottom_spike = 0;     // load below the downstroke level near the bottom / fluid load
  double top_spike = 0;        // load above the upstroke level near the top / fluid load
  double area_ratio = 0;       // card area / (gross stroke x (max - min load))
  double mean_load_ratio = 0;  // mean pump load / expected fluid load
};

// One measurement a call rests on: a named feature of the pump or the
// surface card, its value and unit, the threshold it is compared with and
// whether it speaks for the condition (the value is on the condition's
// side of the threshold). Names and units are stable text of static
// storage, e.g. {"upstroke_load_loss", 0.21, "fluid load", 0.12, true}.
struct PumpEvidence {
  std::string_view name;
  double value = 0;
  std::string_view unit;
  double threshold = 0;
  bool supports = false;
  PumpCondition condition = PumpCondition::kUnknown;  // the condition it speaks for
};

// A figure of the well's record its own card disagrees with: what the
// card shows against what the record (or the assumed well) gives. Names
// and units are stable text of static storage:
//   "rod_weight"     the rods' buoyant weight the card's downstroke asks
//                    (where the travelling valve is open the plunger
//                    carries nothing) against the string's, N;
//   "rod_stiffness"  the string's stiffness the card's pickup asks
//                    against the string's, N/m;
//   "fluid_load"     the fluid load the full card lifts against the one
//                    the pressures give, N.
// The conditions that rest on a doubtful figure get a capped confidence.
struct PumpDataDoubt {
  std::string_view name;
  double card_value = 0;
  double record_value = 0;
  std::string_view unit;
};

// The rod string the pump card was computed with, checked against the
// card: what was assumed, what the card asks, what was fitted.
struct PumpRodCheck {
  // The rods were assumed and their weight and stiffness fitted to the
  // card (within what steel rods that reach the pump can be).
  bool fitted = false;
  double assumed_weight_n = 0;           // buoyant weight of the rods as given or assumed
  double weight_n = 0;                   // taken for the pump card
  double card_weight_n = 0;              // what the card's downstroke asks (0: cannot tell)
  double assumed_stiffness_n_per_m = 0;  // the string as a spring, 1 / sum(L / (E A))
  double stiffness_n_per_m = 0;          // taken for the pump card
  double card_stiffness_n_per_m = 0;     // what the card's pickup asks (0: cannot tell)
  // What a steel string to the pump weighs at least and at most (rods of
  // 16 to 28.6 mm); the card asking for less or more is reported, never
  // fitted away (a rod part, a stuck pump, a load cell's offset). With
  // the pump assumed (its depth a guess): 0 to the surface card's peak.
  double min_weight_n = 0, max_weight_n = 0;
  // A rod part: the depth of the break the weight the card still hangs
  // gives, m; 0 for none.
  double parted_depth_m = 0;
};

// The pump card and what is read from it. Every figure is finite.
struct PumpCardResult {
  // One per surface point in time order: the input's order, or for a
  // reversed card (below) the input's reversed.
  std::vector<PumpCardPoint> points;
  double gross_stroke_m = 0;           // plunger travel, highest - lowest position
  double net_stroke_m = 0;             // travel with the travelling valve open (0: nothing pumped)
  double fillage = 0;                  // net / gross, 0..1
  double fluid_load_n = 0;             // measured: upstroke - downstroke load level, >= 0
  double displacement_m3_per_day = 0;  // pi / 4 D^2 x net stroke x spm x 1440
  PumpCondition condition = PumpCondition::kUnknown;
  double confidence = 0;  // of the condition, 0..1
  PumpCardFeatures features;
  int harmonics_used = 0;  // Fourier terms of the surface card taken
  double damping = 0;      // nu the pump card was computed with
  bool damping_calibrated = false;  // found from the card's work (else the input's)

  // The diagnosis beyond the leading condition. confidence is calibrated:
  // the leading score less half the best exclusive alternative's, capped
  // where the evidence rests on assumed well data; below 0.4 or within
  // 0.15 of an exclusive runner-up the condition is kUnknown and
  // runner_up names the closest condition instead.
  PumpCondition runner_up = PumpCondition::kUnknown;
  double runner_up_confidence = 0;  // its score, 0..1
  // Conditions present besides the leading one (a leak or tagging beside
  // an incomplete fill), most likely first.
  std::vector<PumpCondition> also_present;
  std::vector<PumpEvidence> evidence;  // what decided the leading and the runner-up
  bool rods_assumed = false;           // as the input said
  bool pump_assumed = false;
  // The incomplete-fill family (fluid pound, gas interference) as one:
  // its score, and each member's, 0..1, whatever leads.
  double incomplete_fill_score = 0;
  double fluid_pound_score = 0;
  double gas_interference_score = 0;
  // Load samples mended before the pump card was computed: each an
  // isolated spike or dropout (its neighbours agree, it stands a quarter of
  // the load range off them), taken as their mean. Indices of the points
  // in the result's order; empty: none.
  std::vector<int> mended_points;
  // The well against its own card.
  PumpRodCheck rod_check;
  std::vector<PumpDataDoubt> doubts;

  // Orientation. The surface card ran counter-clockwise (position against
  // load), as a card written in reverse time order does: it was read
  // backwards, in its physical order.
  bool reversed = false;
};

// Computes the pump card of a surface card and everything read from it.
// Fails with kInvalidArgument for unusable input (no points or too few,
// vectors of different lengths, a value that is not finite, times that
// decrease or span a period or more, a length, diameter, density, rate or
// modulus that is zero or negative, more than kMaxRodSections sections, a
// rod string that does not reach the pump); the message names the field.
// A surface card that runs counter-clockwise is read in reverse order
// (result.reversed).
TERVOLIN_EXPORT Result<PumpCardResult> ComputePumpCard(const PumpCardInput& input);

// What the diagnosis reads besides the pump card: the well's figures and
// the surface card the pump card came from (same points, same order).
// Zeros mean unknown; the surface card may be empty (then nothing that
// needs it can be confirmed).
struct PumpDiagnosisInput {
  double expected_fluid_load_n = 0;  // the full pump's load, (Pd - Pi) x plunger area
  double strokes_per_minute = 0;
  double plunger_diameter_m = 0;
  double intake_pressure_pa = 0;     // Pi
  double discharge_pressure_pa = 0;  // Pd
  double buoyant_rod_weight_n = 0;   // 0: estimated from the surface card
  double tubing_stretch_m = 0;       // F0 L / (E A) of unanchored tubing at the expected load
  double wave_travel_s = 0;          // rods' length / wave speed (the surface sees the pump later)
  std::span<const double> surface_position_m;
  std::span<const double> surface_load_n;
  bool rods_assumed = false;
  bool pump_assumed = false;
  // The rods' buoyant weight the card's own downstroke asks (0: unknown),
  // and the least a string to the pump can weigh: a card hanging much
  // less than the string weighs has lost part of it.
  double card_rod_weight_n = 0;
  double min_rod_weight_n = 0;
  // Figures of the record the card disagrees with (result.doubts).
  std::span<const PumpDataDoubt> doubts;
};

// The diagnosis of a pump card already computed (its points, strokes and
// fluid load as ComputePumpCard gives them): fills features, condition,
// confidence, runner-up, what else is present and the evidence; reads
// the net stroke and fillage at the travelling valve's opening (0 for a
// pump that delivers nothing) and the displacement from them. Null
// result: nothing happens.
TERVOLIN_EXPORT void DiagnosePumpCard(const PumpDiagnosisInput& input, PumpCardResult* result);

// The diagnosis alone, for a pump card already computed (its points,
// strokes, fillage and fluid load as ComputePumpCard gives them) without
// its surface card: the PumpDiagnosisInput form with only these figures.
// expected_fluid_load_n is the load the full pump would carry (0:
// unknown). Null result: nothing happens.
TERVOLIN_EXPORT void DiagnosePumpCard(double expected_fluid_load_n, double strokes_per_minute,
                                      double plunger_diameter_m, PumpCardResult* result);

// ---------------------------------------------------------------------------
// Storage form: the columns of table PumpCard

// One row of table PumpCard. Points as hex text: for n points, first n
// loads then n positions, each a 16-bit value written high byte first as
// four upper-case hex digits; loads in hundredths of a kN as signed (two's
// complement, clamped to -32768..32767), positions in millimetres unsigned
// (clamped to 0..65535).
struct PumpCardRow {
  std::string well_name;  // ID
  std::string test_time;  // RQ, "20yy-mm-dd hh:mm:ss"
  double gross_stroke_m = 0;
  double net_stroke_m = 0;
  double fillage = 0;
  double fluid_load_kn = 0;
  double displacement_m3_per_day = 0;
  std::string condition;  // stable name
  double confidence = 0;
  int point_count = 0;
  std::string points_hex;  // 8 x point_count characters
};

// The row of a result.
TERVOLIN_EXPORT PumpCardRow PumpCardToRow(const PumpCardResult& result, std::string well_name,
                                          std::string test_time);
// The result of a row: figures, condition and points (to the stored
// resolution); features are not stored and come back zero. Fails with
// kInvalidArgument for a bad hex text, a point count that disagrees with
// it, an unknown condition name or a figure that is not finite.
TERVOLIN_EXPORT Result<PumpCardResult> PumpCardFromRow(const PumpCardRow& row);

// ---------------------------------------------------------------------------
// Forward model

// What the pump does in a simulated well. The defaults are a full pump
// with tight valves.
struct PumpModel {
  // Pump fillage as a pump card shows it: the share of the plunger's
  // downstroke left when the load on the plunger has fallen halfway (the
  // chamber pressure is midway between intake and discharge); 1: full.
  // Below 1 the rest of the chamber holds vapour (fluid pound: the load
  // falls where the plunger meets the liquid) or, with gas, free gas drawn
  // in at intake pressure (gas interference: the load falls as the gas is
  // compressed); 0 with gas: gas lock, a chamber of gas whose compression
  // never opens the travelling valve, nothing delivered.
  double fill = 1.0;
  bool gas = false;
  // Valve leaks: the volume that would leak in one cycle at the full
  // pressure difference across the pump, as a share of the plunger's swept
  // volume (0: tight). The leak is proportional to the pressure difference.
  double travelling_valve_leak = 0;
  double standing_valve_leak = 0;
  // Tagging: how far the plunger's free travel is cut at the bottom (it
  // strikes the pump's bottom) or at the top, m (0: no tagging).
  double tag_bottom_m = 0;
  double tag_top_m = 0;
  // A parted rod string: depth of the break from the surface, m (0: whole).
  // The rods below it, and the pump, no longer reach the surface card.
  double parted_depth_m = 0;
};

// A typical model of a named condition (kUnknown: kInvalidArgument), for
// making realistic cards of that condition; a rod part breaks the string
// 40 % of rod_length_m down.
TERVOLIN_EXPORT Result<PumpModel> TypicalPumpModel(PumpCondition condition,
                                                   double rod_length_m = 1000);

// A well to simulate.
struct SimulationInput {
  std::vector<RodSection> rods;  // from the surface down
  double pump_depth_m = 0;
  double plunger_diameter_m = 0;
  double fluid_density_kg_m3 = 0;
  double strokes_per_minute = 0;
  double stroke_m = 0;  // polished rod stroke of the harmonic motion, > 0
  double wellhead_pressure_pa = 0;
  // >= 0 and below the discharge pressure; above 0 for a pump with gas.
  double intake_pressure_pa = 0;
  double modulus_pa = kSteelModulusPa;
  double rod_density_kg_m3 = kSteelDensityKgM3;
  double damping = 0.1;  // nu, as in PumpCardInput
  PumpModel pump;
  // The polished rod's motion over one cycle at equal time steps (first
  // point at time 0), m; empty: harmonic, (1 - cos 2 pi t / T) / 2 x stroke.
  std::vector<double> surface_position_m;
  int points = 200;  // surface card points to output, kMinPumpCardPoints..1024
  // Measurement noise, standard deviations (0: none), from a generator
  // seeded with seed: the same seed gives the same card.
  double load_noise_n = 0;
  double position_noise_m = 0;
  uint64_t seed = 1;
};

// A simulated card over one cycle in periodic steady state, at equal time
// steps starting at the bottom of the surface stroke.
struct SimulatedCard {
  std::vector<double> time_s;
  std::vector<double> position_m;    // polished rod, with noise
  std::vector<double> load_n;        // polished rod, with noise
  std::vector<PumpCardPoint> pump;   // the simulated plunger: position above its lowest point, load
  double expected_fluid_load_n = 0;  // pressure difference across the pump x plunger area
};

// Runs the forward model: the damped wave equation on the rods by explicit
// finite differences in time, driven at the surface by the polished rod's
// motion, with the pump as the lower boundary (valves opening and closing
// on the chamber pressure, fluid load on the plunger while the travelling
// valve is closed). Fails with kInvalidArgument for unusable input.
TERVOLIN_EXPORT Result<SimulatedCard> SimulateSurfaceCard(const SimulationInput& input);

// The input of ComputePumpCard for a simulated card of the same well.
TERVOLIN_EXPORT PumpCardInput PumpCardInputFromSimulation(const SimulationInput& well,
                                                          const SimulatedCard& card);

}  // namespace tervolin

#endif  // TERVOLIN_PUMP_CARD_H_
