// pump_card, pump_cards and simulate: the pump card API on numpy arrays,
// SI units throughout (s, m, N, Pa, kg/m3). pump_cards spreads the cards
// over threads with the GIL released (the pump card API is reentrant).
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "arrays.h"
#include "bind.h"
#include "card.h"
#include "tervolin/pump_card.h"
#include "pump_input.h"
#include "well.h"

namespace tervolin::python {
namespace {

// The library names the fields of its C++ structs; a Python caller knows
// them by the keywords. Longest first, so that "surface_position_m" is not
// taken for "position_m".
std::string PythonNames(std::string message) {
  // Left is the library's name, right what the Python caller reads. The entries that begin with a
  // dot cover members of an indexed element: "rods[1].diameter_m" becomes "rods[1] diameter". A
  // field missing here keeps its C++ name in the message.
  static const std::pair<std::string_view, std::string_view> kNames[] = {
      {"surface_position_m", "surface_position"},
      {"pump.parted_depth_m", "parted_depth"},
      {"wellhead_pressure_pa", "wellhead_pressure"},
      {"intake_pressure_pa", "intake_pressure"},
      {"fluid_density_kg_m3", "fluid_density"},
      {"plunger_diameter_m", "plunger"},
      {"strokes_per_minute", "spm"},
      {"rod_density_kg_m3", "rod_density"},
      {"position_noise_m", "position_noise"},
      {"pump.tag_bottom_m", "tag_bottom"},
      {"pump.tag_top_m", "tag_top"},
      {"load_noise_n", "load_noise"},
      {"pump_depth_m", "pump_depth"},
      {"rod_length_m", "the rods' length"},
      {"modulus_pa", "modulus"},
      {"position_m", "position"},
      {"pump.fill", "fill"},
      {".diameter_m", " diameter"},
      {".length_m", " length"},
      {"stroke_m", "stroke"},
      {"time_s", "time"},
      {"load_n", "load"},
  };
  // Underscore counts as part of a word, so "position_m" is not found inside "surface_position_m".
  // The cast matters because isalnum is undefined for negative values, which the bytes of
  // non-ASCII text give where char is signed.
  const auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  std::string out;
  size_t i = 0;
  while (i < message.size()) {
    bool replaced = false;
    // A name may start only at the beginning of a word, or at a dot, which lets the ".length_m"
    // kind of entry match right after a bracket or a word.
    if (i == 0 || !word(message[i - 1]) || message[i] == '.') {
      for (const auto& [from, to] : kNames) {
        // compare clips the piece at the end of the message, so a name longer than what is left
        // simply doesn't match. The character after the name must not continue the word:
        // "stroke_max" is not touched by "stroke_m".
        const size_t end = i + from.size();
        if (message.compare(i, from.size(), from) == 0 &&
            (end == message.size() || !word(message[end]))) {
          out += to;
          // Skips the whole name, so the replacement text is not searched again.
          i = end;
          replaced = true;
          break;
        }
      }
    }
    // Without a match one character is copied and the scan moves on by one, so the loop always
    // ends.
    if (!replaced) out += message[i++];
  }
  return out;
}

// Unwrap with the message in the Python names.
template <typename T>
T UnwrapNamed(Result<T> result) {
  // Keeps the status code and rewrites only the text, so the exception type stays the one Raise
  // picks for that code. Raise doesn't return, and value() is therefore reached only with a good
  // result.
  if (!result.ok()) Raise(Status(result.status().code(), PythonNames(result.status().message())));
  return std::move(result).value();
}

// The keywords every pump card call shares: the rod string and the well.
struct WellArgs {
  py::object rods;
  // The struct is filled by position in braces, in PumpCard, PumpCards and PumpInputOf. Nine
  // doubles follow one another, so a changed order here still compiles and silently swaps figures
  // unless all three lists are changed with it.
  double pump_depth, plunger, spm, fluid_density;
  double wellhead_pressure, intake_pressure, modulus, rod_density, damping;
  // What the caller guessed, and whether the damping is the card's own.
  bool rods_assumed = false, pump_assumed = false, tubing_anchored = false;
  bool calibrate_damping = true;
};

// Reads the rod string from any sequence of pairs, in the order given, so a list of tuples and a
// NumPy array of shape (n, 2) both work. Only the shape and the number type are checked here; an
// empty sequence gives an empty vector, and zero or negative sizes are passed on.
std::vector<RodSection> RodsOf(py::handle rods) {
  static const char kShape[] = "rods must be a sequence of (length, diameter) pairs, m";
  // A str is a sequence to Python too, so it has to be ruled out by name.
  if (!py::isinstance<py::sequence>(rods) || py::isinstance<py::str>(rods)) {
    throw py::value_error(kShape);
  }
  std::vector<RodSection> out;
  for (py::handle section : rods) {
    if (!py::isinstance<py::sequence>(section) || py::isinstance<py::str>(section) ||
        py::len(section) != 2) {
      throw py::value_error(kShape);
    }
    const auto pair = py::reinterpret_borrow<py::sequence>(section);
    double values[2];
    for (int i = 0; i < 2; ++i) {
      // Takes ints and other objects that convert to float, not just floats. PyFloat_AsDouble
      // reports failure as -1.0, which is also an ordinary number, so only a pending Python error
      // tells the two apart.
      values[i] = PyFloat_AsDouble(pair[static_cast<size_t>(i)].ptr());
      if (values[i] == -1.0 && PyErr_Occurred()) {
        // The pending TypeError has to be cleared before another exception is thrown, or it would
        // stay set behind the ValueError that the caller sees.
        PyErr_Clear();
        throw py::value_error(kShape);
      }
    }
    out.push_back({values[0], values[1]});
  }
  return out;
}

// Exact, case-sensitive names. The message repeats the text given, so a typing mistake shows at
// once.
PumpCardMethod MethodOf(const std::string& name) {
  if (name == "gibbs") return PumpCardMethod::kGibbs;
  if (name == "finite_difference") return PumpCardMethod::kFiniteDifference;
  throw py::value_error("method must be \"gibbs\" or \"finite_difference\", not \"" + name + "\"");
}

// The input of one card; the arrays are read with the GIL held.
PumpCardInput InputOf(py::handle time, py::handle position, py::handle load, const WellArgs& w,
                      const std::vector<RodSection>& rods, int harmonics, PumpCardMethod method) {
  PumpCardInput in;
  // Copies the samples into vectors of the input, which is what lets the computation run later
  // without the GIL and without touching a Python object. The lengths of the arrays are not
  // compared here.
  in.position_m = Numbers(position, "position");
  in.load_n = Numbers(load, "load");
  if (!time.is_none()) {
    in.time_s = Numbers(time, "time");
  } else if (w.spm > 0) {
    // Equal time steps over one period, as the command takes a card
    // without times.
    const double period = 60 / w.spm;
    // Divides by the number of points, not by one less, because the card is a closed cycle and its
    // last point is one step before the first comes round again. At 6 strokes per minute and 200
    // points the period is 10 s, the step 0.05 s and the last time 9.95 s.
    const auto n = static_cast<double>(in.position_m.size());
    for (size_t i = 0; i < in.position_m.size(); ++i)
      in.time_s.push_back(period * static_cast<double>(i) / n);
  } else {
    // Reached only without times, when the rate is 0, negative or NaN, as a period can't be worked
    // out from it. With times given, the rate isn't checked here.
    throw py::value_error(
        "spm must be above 0 (without times the points are spaced over 60 / spm s)");
  }
  // Each input gets its own copy of the sections, so the inputs of a batch share nothing while the
  // threads work on them.
  in.rods = rods;
  in.pump_depth_m = w.pump_depth;
  in.plunger_diameter_m = w.plunger;
  in.fluid_density_kg_m3 = w.fluid_density;
  in.strokes_per_minute = w.spm;
  in.wellhead_pressure_pa = w.wellhead_pressure;
  in.intake_pressure_pa = w.intake_pressure;
  in.modulus_pa = w.modulus;
  in.rod_density_kg_m3 = w.rod_density;
  in.damping = w.damping;
  in.rods_assumed = w.rods_assumed;
  in.pump_assumed = w.pump_assumed;
  in.tubing_anchored = w.tubing_anchored;
  in.calibrate_damping = w.calibrate_damping;
  in.harmonics = harmonics;
  in.method = method;
  return in;
}

PumpCardResult PumpCard(py::handle time, py::handle position, py::handle load, py::object rods,
                        double pump_depth, double plunger, double spm, double fluid_density,
                        double damping, int harmonics, const std::string& method,
                        double wellhead_pressure, double intake_pressure, double modulus,
                        double rod_density, bool rods_assumed, bool pump_assumed,
                        bool tubing_anchored, bool calibrate_damping) {
  // Braces fill WellArgs by position, so this list must follow the order of its members: damping
  // comes after rod_density, unlike in the parameter list above.
  const WellArgs w{rods,         pump_depth,      plunger,           spm,
                   fluid_density, wellhead_pressure, intake_pressure, modulus,
                   rod_density,  damping,         rods_assumed,      pump_assumed,
                   tubing_anchored, calibrate_damping};
  // All reading of Python objects and all checks of the keywords happen in this statement, with
  // the GIL held. What is left is plain C++ data.
  const PumpCardInput in =
      InputOf(time, position, load, w, RodsOf(rods), harmonics, MethodOf(method));
  // Declared outside the block so that it survives the scope without the GIL; the placeholder is
  // overwritten there. The unwrapping has to follow the block, because a failed result raises a
  // Python exception and that needs the GIL.
  Result<PumpCardResult> result = Status::Internal("not computed");
  {
    py::gil_scoped_release unlocked;
    result = ComputePumpCard(in);
  }
  return UnwrapNamed(std::move(result));
}

PumpCardResult PumpCardOf(const Card& card, py::handle well, const std::string& timing,
                          double damping, int harmonics, const std::string& method,
                          bool rods_assumed, bool pump_assumed, bool tubing_anchored,
                          bool calibrate_damping) {
  // The timing is settled before the card is converted, as the conversion uses it to give the
  // points their times. An unknown name raises, so how is set whenever the code goes on.
  CardTiming how;
  if (timing == "auto") {
    how = CardTiming::kAuto;
  } else if (timing == "harmonic") {
    how = CardTiming::kHarmonic;
  } else if (timing == "equal_steps") {
    how = CardTiming::kEqualSteps;
  } else {
    throw py::value_error("timing must be \"auto\", \"harmonic\" or \"equal_steps\", not \"" +
                          timing + "\"");
  }
  // The conversion supplies the samples, the rods and the well's figures; the lines below set only
  // what the call's keywords decide. Modulus, rod density and intake pressure aren't keywords
  // here, so they keep what the conversion left in the input.
  PumpCardInput in = Unwrap(PumpCardInputFromFigure(*card.figure, WellOf(well), how));
  in.damping = damping;
  in.harmonics = harmonics;
  in.method = MethodOf(method);
  in.rods_assumed = rods_assumed;
  in.pump_assumed = pump_assumed;
  in.tubing_anchored = tubing_anchored;
  in.calibrate_damping = calibrate_damping;
  Result<PumpCardResult> result = Status::Internal("not computed");
  {
    py::gil_scoped_release unlocked;
    result = ComputePumpCard(in);
  }
  return UnwrapNamed(std::move(result));
}

// The rate of each of count cards: one number for all, or one per card.
std::vector<double> RatesOf(py::handle spm, size_t count) {
  // Plain Python numbers are told apart from sequences first, since a single rate stands for the
  // whole batch: 6 with three cards gives 6, 6, 6.
  if (py::isinstance<py::float_>(spm) || py::isinstance<py::int_>(spm)) {
    // bool is a subclass of int in Python, so True passes the test above and would count as one
    // stroke per minute without this check.
    if (py::isinstance<py::bool_>(spm))
      throw py::value_error("spm must be a number or one per card");
    return std::vector<double>(count, spm.cast<double>());
  }
  std::vector<double> rates = FiniteNumbers(spm, "spm");
  // The rates are matched to the cards by index, so a list of another length is refused rather
  // than repeated or cut. Five rates for six cards give "spm holds 5 rates for 6 cards".
  if (rates.size() != count) {
    throw py::value_error("spm holds " + std::to_string(rates.size()) + " rates for " +
                          std::to_string(count) + " cards");
  }
  return rates;
}

// Cards are (time, position, load) triples; time may be None.
std::vector<PumpCardResult> PumpCards(py::handle cards, py::object rods, double pump_depth,
                                      double plunger, py::handle spm, double fluid_density,
                                      double damping, int harmonics, const std::string& method,
                                      double wellhead_pressure, double intake_pressure,
                                      double modulus, double rod_density, int threads,
                                      bool rods_assumed, bool pump_assumed, bool tubing_anchored,
                                      bool calibrate_damping) {
  // The rate is 0 for now; the loop over the cards sets w.spm before each input is built. That is
  // why w isn't const here.
  WellArgs w{rods,          pump_depth,        plunger,         0,
             fluid_density, wellhead_pressure, intake_pressure, modulus,
             rod_density,   damping,           rods_assumed,    pump_assumed,
             tubing_anchored, calibrate_damping};
  // The rods and the method are the same for all cards, so they are read once, and a mistake in
  // them raises without a card index in front.
  const std::vector<RodSection> rod_sections = RodsOf(rods);
  const PumpCardMethod how = MethodOf(method);
  // Builds a list from any iterable, a generator included. The number of cards must be known
  // before the rates are checked, and a generator can be walked only once.
  const py::list given(py::reinterpret_borrow<py::object>(cards));
  const std::vector<double> rates = RatesOf(spm, given.size());
  std::vector<PumpCardInput> inputs;
  for (py::handle card : given) {
    // The count of inputs so far is the index of the current card, because each pass either adds
    // one input or throws.
    const std::string at = "cards[" + std::to_string(inputs.size()) + "]";
    if (!py::isinstance<py::sequence>(card) || py::len(card) != 3) {
      throw py::value_error(at + " must be a (time, position, load) triple (time may be None)");
    }
    const py::sequence triple = py::reinterpret_borrow<py::sequence>(card);
    w.spm = rates[inputs.size()];
    // Puts the card's index in front of a ValueError, so a rate of 0 for the fourth card without
    // times reads "cards[3]: spm must be above 0 ...". Only py::value_error is caught; other
    // exceptions pass through unchanged.
    try {
      inputs.push_back(InputOf(triple[0], triple[1], triple[2], w, rod_sections, harmonics, how));
    } catch (const py::value_error& e) {
      throw py::value_error(at + ": " + e.what());
    }
  }
  if (threads < 0) throw py::value_error("threads must be 0 (one per core) or more");
  // hardware_concurrency may return 0 when the number isn't known, so at least one worker is
  // taken.
  size_t workers = threads > 0 ? static_cast<size_t>(threads)
                               : std::max(1u, std::thread::hardware_concurrency());
  // More workers than cards would have nothing to do. With 8 cores and 3 cards, 3 workers remain;
  // with no cards the inner max keeps one, whose loop ends at once.
  workers = std::min(workers, std::max<size_t>(1, inputs.size()));

  // One slot per card, made before the threads start. The vector never grows while they run, and
  // each worker writes only to the slots whose index it drew, so the writes need no lock.
  std::vector<Result<PumpCardResult>> results(inputs.size(), Status::Internal("not computed"));
  {
    py::gil_scoped_release unlocked;
    // The shared counter hands each index to exactly one worker. A worker draws its next card when
    // it is done with the last, so slow cards don't hold up a share of the batch fixed in advance.
    std::atomic<size_t> next{0};
    // Captures by reference, so the counter, the inputs and the results must outlive every thread.
    // The joins below see to that. Nothing in the body may touch a Python object, as the GIL is
    // released.
    auto work = [&] {
      for (size_t i = next++; i < inputs.size(); i = next++)
        results[i] = ComputePumpCard(inputs[i]);
    };
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread is a worker too: 3 workers mean 2 new threads and the
    // call to work() below.
    for (size_t t = 1; t < workers; ++t) pool.emplace_back(work);
    work();
    // Joining before the block ends means that all slots are filled, and visible to this thread,
    // before the GIL is taken back and the results are read.
    for (std::thread& t : pool) t.join();
  }
  std::vector<PumpCardResult> out;
  out.reserve(results.size());
  // Reads the results in the order of the cards, so the order in which the threads finished
  // doesn't show. If several cards failed, the one with the lowest index is reported; by then the
  // whole batch has been computed.
  for (size_t i = 0; i < results.size(); ++i) {
    if (!results[i].ok()) {
      Raise(Status(results[i].status().code(), "cards[" + std::to_string(i) + "]: " +
                                                   PythonNames(results[i].status().message())));
    }
    out.push_back(std::move(results[i]).value());
  }
  return out;
}

// A model keyword given replaces the typical model's value.
void Override(py::handle value, double* field) {
  // Only None counts as left out. A value of 0 is written, so a caller can switch off a leak that
  // the typical model has.
  if (!value.is_none()) *field = value.cast<double>();
}

// Builds the simulation input in layers: the well and motion first, then the typical pump of the
// named condition, then the single pump keywords on top. Last come the noise, the seed and the
// measured motion, and the model runs without the GIL.
SimulatedCard Simulate(py::object rods, double pump_depth, double plunger, double spm,
                       double fluid_density, double stroke, py::object condition,
                       double wellhead_pressure, double intake_pressure, double damping,
                       py::object fill, py::object gas, py::object travelling_valve_leak,
                       py::object standing_valve_leak, py::object tag_bottom, py::object tag_top,
                       py::object parted_depth, int points, double load_noise,
                       double position_noise, uint64_t seed, py::object surface_position,
                       double modulus, double rod_density) {
  SimulationInput in;
  in.rods = RodsOf(rods);
  in.pump_depth_m = pump_depth;
  in.plunger_diameter_m = plunger;
  in.fluid_density_kg_m3 = fluid_density;
  in.strokes_per_minute = spm;
  in.stroke_m = stroke;
  in.wellhead_pressure_pa = wellhead_pressure;
  in.intake_pressure_pa = intake_pressure;
  in.modulus_pa = modulus;
  in.rod_density_kg_m3 = rod_density;
  in.damping = damping;
  // Without a condition, in.pump keeps the defaults of SimulationInput, and the keywords below
  // change those instead.
  if (!condition.is_none()) {
    // Checked by hand so that a wrong type gives a ValueError that says what is wanted, not the
    // cast error of pybind11.
    if (!py::isinstance<py::str>(condition)) {
      throw py::value_error("condition must be a text, one of tervolin.CONDITIONS");
    }
    const std::string name = condition.cast<std::string>();
    const Result<PumpCondition> named_or = PumpConditionFromName(name);
    if (!named_or.ok()) throw py::value_error("unknown pump condition \"" + name + "\"");
    const PumpCondition named = *named_or;
    // The typical model is asked for with the length of the whole string, the sum over the tapers:
    // sections of 500 m and 700 m give 1200 m.
    double rod_length = 0;
    for (const RodSection& r : in.rods) rod_length += r.length_m;
    // Replaces the whole pump model, so it has to come before the overrides; after them it would
    // undo what the caller set.
    in.pump = UnwrapNamed(TypicalPumpModel(named, rod_length));
  }
  Override(fill, &in.pump.fill);
  // Done by hand because gas is a bool, while Override writes through a pointer to double.
  if (!gas.is_none()) in.pump.gas = gas.cast<bool>();
  Override(travelling_valve_leak, &in.pump.travelling_valve_leak);
  Override(standing_valve_leak, &in.pump.standing_valve_leak);
  Override(tag_bottom, &in.pump.tag_bottom_m);
  Override(tag_top, &in.pump.tag_top_m);
  Override(parted_depth, &in.pump.parted_depth_m);
  in.points = points;
  in.load_noise_n = load_noise;
  in.position_noise_m = position_noise;
  in.seed = seed;
  // Left empty when not given, in which case the motion comes from the stroke set above.
  if (!surface_position.is_none()) {
    in.surface_position_m = Numbers(surface_position, "surface_position");
  }
  Result<SimulatedCard> card = Status::Internal("not simulated");
  {
    py::gil_scoped_release unlocked;
    card = SimulateSurfaceCard(in);
  }
  return UnwrapNamed(std::move(card));
}

// Copies one column of the points into a new array, the loads or the positions. The array owns its
// data, so changing it in Python doesn't reach the result, and every read of such an attribute
// makes a fresh copy.
py::array_t<double> PointsOf(const std::vector<PumpCardPoint>& points, bool loads) {
  py::array_t<double> out(static_cast<py::ssize_t>(points.size()));
  double* data = out.mutable_data();
  for (size_t i = 0; i < points.size(); ++i)
    data[i] = loads ? points[i].load_n : points[i].position_m;
  return out;
}

// Pairs a Python name with a pointer to member, so that one loop can read, write or bind the
// fields of PumpCardFeatures.
struct FeatureField {
  const char* name;
  double PumpCardFeatures::*member;
};

// Single list behind the attributes, to_dict and the pickled form. A field added to
// PumpCardFeatures but not here can't be seen from Python and is lost in pickling. The names are
// also the keys in stored pickles, so a renamed one is no longer found in them.
constexpr FeatureField kFeatureFields[] = {
    {"upstroke_load_n", &PumpCardFeatures::upstroke_load_n},
    {"downstroke_load_n", &PumpCardFeatures::downstroke_load_n},
    {"expected_fluid_load_n", &PumpCardFeatures::expected_fluid_load_n},
    {"fluid_load_ratio", &PumpCardFeatures::fluid_load_ratio},
    {"drop_travel", &PumpCardFeatures::drop_travel},
    {"drop_onset", &PumpCardFeatures::drop_onset},
    {"pickup_travel", &PumpCardFeatures::pickup_travel},
    {"early_release", &PumpCardFeatures::early_release},
    {"early_pickup", &PumpCardFeatures::early_pickup},
    {"bottom_spike", &PumpCardFeatures::bottom_spike},
    {"top_spike", &PumpCardFeatures::top_spike},
    {"area_ratio", &PumpCardFeatures::area_ratio},
    {"mean_load_ratio", &PumpCardFeatures::mean_load_ratio},
};

// Values go in unrounded, since the same dict serves as the pickled state and FeaturesOf must get
// the exact doubles back.
py::dict FeaturesDict(const PumpCardFeatures& v) {
  py::dict d;
  for (const FeatureField& field : kFeatureFields) d[field.name] = v.*field.member;
  return d;
}

// The inverse of FeaturesDict. A key that isn't there leaves the field at its default, so a state
// with fewer measurements still loads.
PumpCardFeatures FeaturesOf(const py::dict& d) {
  PumpCardFeatures v;
  for (const FeatureField& field : kFeatureFields) {
    if (d.contains(field.name)) v.*field.member = d[field.name].cast<double>();
  }
  return v;
}

void BindFeatures(py::module_& m) {
  py::class_<PumpCardFeatures> f(m, "PumpCardFeatures",
                                 "The measurements the diagnosis decides from: travels as shares "
                                 "of the gross stroke, loads in N.");
  for (const FeatureField& field : kFeatureFields) f.def_readonly(field.name, field.member);
  // The dict from to_dict is also the pickle state, so a change to one changes the other.
  f.def("to_dict", &FeaturesDict, "The measurements as a dict.")
      .def(py::pickle(&FeaturesDict, [](const py::dict& d) { return FeaturesOf(d); }));
}

// A figure in the machine vocabulary (m, kN, m3/d), to the precision it
// carries: a pump card's figures come from doubles, so 0.1 mm and 1 N.
double Rounded(double value, int decimals) {
  // Scales, rounds to the nearest whole number with halves away from zero, and scales back. For
  // 1.23456 at 4 decimals this is 12345.6, 12346, 1.2346. A small negative such as -0.00004 rounds
  // to -0.0, which compares equal to 0 and is returned as plain 0.0.
  const double scale = std::pow(10.0, decimals);
  const double r = std::round(value * scale) / scale;
  return r == 0 ? 0.0 : r;  // no -0
}

// Gives the conditions by name, in the order of the result. The attribute, to_dict and the pickled
// state share it.
py::list AlsoPresent(const PumpCardResult& r) {
  py::list out;
  for (PumpCondition c : r.also_present) out.append(std::string(PumpConditionName(c)));
  return out;
}

// Serves the attribute, to_dict and the pickled state alike, so the values stay unrounded in all
// three. PumpCardFromState reads back the same keys; a key renamed here must be renamed there.
py::list EvidenceList(const PumpCardResult& r) {
  py::list out;
  for (const PumpEvidence& e : r.evidence) {
    py::dict d;
    // Names and units are views, so std::string makes a copy that pybind11 turns into a Python
    // str.
    d["condition"] = std::string(PumpConditionName(e.condition));
    d["name"] = std::string(e.name);
    d["value"] = e.value;
    d["unit"] = std::string(e.unit);
    d["threshold"] = e.threshold;
    d["supports"] = e.supports;
    out.append(d);
  }
  return out;
}

// The figures of the record the card disagrees with, SI as the library
// gives them (N, N/m).
py::list DoubtList(const PumpCardResult& r) {
  // Feeds the attribute and the pickled state, where the figures must stay exact. PumpCardDict has
  // its own loop, which converts to kN and rounds.
  py::list out;
  for (const PumpDataDoubt& d : r.doubts) {
    py::dict x;
    x["name"] = std::string(d.name);
    x["card_value"] = d.card_value;
    x["record_value"] = d.record_value;
    x["unit"] = std::string(d.unit);
    out.append(x);
  }
  return out;
}

// Unrounded and in N, N/m and m, for the attribute and for pickling; PumpCardFromState expects
// every one of these keys once the dict is there.
py::dict RodCheckDict(const PumpRodCheck& c) {
  py::dict d;
  d["fitted"] = c.fitted;
  d["assumed_weight_n"] = c.assumed_weight_n;
  d["weight_n"] = c.weight_n;
  d["card_weight_n"] = c.card_weight_n;
  d["min_weight_n"] = c.min_weight_n;
  d["max_weight_n"] = c.max_weight_n;
  d["assumed_stiffness_n_per_m"] = c.assumed_stiffness_n_per_m;
  d["stiffness_n_per_m"] = c.stiffness_n_per_m;
  d["card_stiffness_n_per_m"] = c.card_stiffness_n_per_m;
  d["parted_depth_m"] = c.parted_depth_m;
  return d;
}

// Groups the three scores, unrounded, for the attribute and the pickled state. PumpCardDict writes
// the same keys itself because it rounds them.
py::dict IncompleteFillDict(const PumpCardResult& r) {
  py::dict d;
  d["score"] = r.incomplete_fill_score;
  d["fluid_pound"] = r.fluid_pound_score;
  d["gas_interference"] = r.gas_interference_score;
  return d;
}

// A name or unit of unpickled evidence, kept for the life of the module:
// PumpEvidence holds views of texts that outlive it (the library's are
// literals). Few distinct texts; the GIL is held while unpickling.
std::string_view Interned(const std::string& text) {
  // A std::set keeps its elements in place when others are added, so the views handed out earlier
  // stay valid. The set is never deleted, which lets evidence still alive at exit keep its texts.
  // A text met again gives the view of the first copy.
  static std::set<std::string>* texts = new std::set<std::string>();
  return *texts->insert(text).first;
}

// The pump card in the names and units of the command's JSON.
py::dict PumpCardDict(const PumpCardResult& r) {
  py::dict d;
  // Four decimals of a metre are 0.1 mm.
  d["gross_stroke_m"] = Rounded(r.gross_stroke_m, 4);
  d["net_stroke_m"] = Rounded(r.net_stroke_m, 4);
  d["fillage"] = Rounded(r.fillage, 4);
  // Newtons are divided by 1000 before rounding, so three decimals of a kN are 1 N: 12345.678 N
  // becomes 12.346.
  d["fluid_load_kN"] = Rounded(r.fluid_load_n / 1000, 3);
  d["displacement_m3_per_day"] = Rounded(r.displacement_m3_per_day, 3);
  d["condition"] = std::string(PumpConditionName(r.condition));
  d["confidence"] = Rounded(r.confidence, 4);
  d["runner_up"] = std::string(PumpConditionName(r.runner_up));
  d["runner_up_confidence"] = Rounded(r.runner_up_confidence, 4);
  d["also_present"] = AlsoPresent(r);
  // Taken from the shared helper as it is, so the evidence is neither rounded nor converted,
  // unlike the figures around it; each item names its own unit.
  d["evidence"] = EvidenceList(r);
  d["reversed"] = r.reversed;
  d["rods_assumed"] = r.rods_assumed;
  d["pump_assumed"] = r.pump_assumed;
  d["damping"] = Rounded(r.damping, 4);
  d["damping_calibrated"] = r.damping_calibrated;
  py::dict fill;
  fill["score"] = Rounded(r.incomplete_fill_score, 4);
  fill["fluid_pound"] = Rounded(r.fluid_pound_score, 4);
  fill["gas_interference"] = Rounded(r.gas_interference_score, 4);
  d["incomplete_fill"] = fill;
  d["mended_points"] = r.mended_points;
  // The same figures as in RodCheckDict, but with forces and stiffnesses divided by 1000 and the
  // keys renamed to match. The depth stays in metres, to 0.1 m.
  const PumpRodCheck& c = r.rod_check;
  py::dict rods;
  rods["fitted"] = c.fitted;
  rods["assumed_weight_kN"] = Rounded(c.assumed_weight_n / 1000, 3);
  rods["weight_kN"] = Rounded(c.weight_n / 1000, 3);
  rods["card_weight_kN"] = Rounded(c.card_weight_n / 1000, 3);
  rods["min_weight_kN"] = Rounded(c.min_weight_n / 1000, 3);
  rods["max_weight_kN"] = Rounded(c.max_weight_n / 1000, 3);
  rods["assumed_stiffness_kN_per_m"] = Rounded(c.assumed_stiffness_n_per_m / 1000, 3);
  rods["stiffness_kN_per_m"] = Rounded(c.stiffness_n_per_m / 1000, 3);
  rods["card_stiffness_kN_per_m"] = Rounded(c.card_stiffness_n_per_m / 1000, 3);
  rods["parted_depth_m"] = Rounded(c.parted_depth_m, 1);
  d["rod_check"] = rods;
  py::list doubts;
  for (const PumpDataDoubt& x : r.doubts) {
    // Only these two units are scaled by 1000. The unit text below must change in the same cases,
    // or a figure and its unit would disagree: 4200 N is written as 4.2 with "kN", while any other
    // unit passes with its value just rounded.
    const bool newtons = x.unit == "N" || x.unit == "N/m";
    py::dict e;
    e["name"] = std::string(x.name);
    e["card_value"] = Rounded(newtons ? x.card_value / 1000 : x.card_value, 3);
    e["record_value"] = Rounded(newtons ? x.record_value / 1000 : x.record_value, 3);
    e["unit"] = x.unit == "N" ? "kN" : x.unit == "N/m" ? "kN/m" : std::string(x.unit);
    doubts.append(e);
  }
  d["doubts"] = doubts;
  py::list points;
  // The points keep the order of the result, one dict for each, so the list can be drawn as it
  // stands.
  for (const PumpCardPoint& p : r.points) {
    py::dict point;
    point["position_m"] = Rounded(p.position_m, 4);
    point["load_kN"] = Rounded(p.load_n / 1000, 3);
    points.append(point);
  }
  d["pump_card"] = points;
  return d;
}

// The whole result, unrounded, for pickle.
py::dict PumpCardState(const PumpCardResult& r) {
  // The points are stored as two arrays rather than a list of pairs, in SI units. The keys are a
  // contract with PumpCardFromState, which looks up each of them by name.
  py::dict d;
  d["position_m"] = PointsOf(r.points, false);
  d["load_n"] = PointsOf(r.points, true);
  d["gross_stroke_m"] = r.gross_stroke_m;
  d["net_stroke_m"] = r.net_stroke_m;
  d["fillage"] = r.fillage;
  d["fluid_load_n"] = r.fluid_load_n;
  d["displacement_m3_per_day"] = r.displacement_m3_per_day;
  // Conditions are stored by name, not by the number of the enumerator, so a pickle doesn't depend
  // on the order of PumpCondition.
  d["condition"] = std::string(PumpConditionName(r.condition));
  d["confidence"] = r.confidence;
  d["features"] = FeaturesDict(r.features);
  d["harmonics_used"] = r.harmonics_used;
  d["reversed"] = r.reversed;
  d["rods_assumed"] = r.rods_assumed;
  d["pump_assumed"] = r.pump_assumed;
  d["damping"] = r.damping;
  d["damping_calibrated"] = r.damping_calibrated;
  d["runner_up"] = std::string(PumpConditionName(r.runner_up));
  d["runner_up_confidence"] = r.runner_up_confidence;
  d["also_present"] = AlsoPresent(r);
  d["evidence"] = EvidenceList(r);
  d["incomplete_fill"] = IncompleteFillDict(r);
  d["rod_check"] = RodCheckDict(r.rod_check);
  d["doubts"] = DoubtList(r);
  return d;
}

// Rebuilds a result from the dict of PumpCardState. The points and the figures down to
// harmonics_used must be there, and a missing key raises. The later fields are read only if
// present, so a state without them loads with defaults.
PumpCardResult PumpCardFromState(const py::dict& d) {
  PumpCardResult r;
  const std::vector<double> x = Numbers(d["position_m"], "position_m");
  const std::vector<double> f = Numbers(d["load_n"], "load_n");
  // Compared before the loop, which indexes both arrays by the length of the first.
  if (x.size() != f.size()) throw py::value_error("a pickled PumpCard's points differ in length");
  for (size_t i = 0; i < x.size(); ++i) r.points.push_back({x[i], f[i]});
  r.gross_stroke_m = d["gross_stroke_m"].cast<double>();
  r.net_stroke_m = d["net_stroke_m"].cast<double>();
  r.fillage = d["fillage"].cast<double>();
  r.fluid_load_n = d["fluid_load_n"].cast<double>();
  r.displacement_m3_per_day = d["displacement_m3_per_day"].cast<double>();
  // The name is looked up again, so a condition this build doesn't know raises instead of turning
  // into a wrong one.
  r.condition = UnwrapNamed(PumpConditionFromName(d["condition"].cast<std::string>()));
  r.confidence = d["confidence"].cast<double>();
  r.features = FeaturesOf(d["features"].cast<py::dict>());
  r.harmonics_used = d["harmonics_used"].cast<int>();
  // A flag that is missing counts as false; contains is tested first, because reading an absent
  // key raises.
  r.reversed = d.contains("reversed") && d["reversed"].cast<bool>();
  r.rods_assumed = d.contains("rods_assumed") && d["rods_assumed"].cast<bool>();
  r.pump_assumed = d.contains("pump_assumed") && d["pump_assumed"].cast<bool>();
  if (d.contains("damping")) r.damping = d["damping"].cast<double>();
  r.damping_calibrated = d.contains("damping_calibrated") && d["damping_calibrated"].cast<bool>();
  // The runner-up stands for a group: where its key is present, runner_up_confidence, also_present
  // and evidence are read without a further test and must be there too.
  if (d.contains("runner_up")) {
    r.runner_up = UnwrapNamed(PumpConditionFromName(d["runner_up"].cast<std::string>()));
    r.runner_up_confidence = d["runner_up_confidence"].cast<double>();
    for (py::handle c : d["also_present"]) {
      r.also_present.push_back(UnwrapNamed(PumpConditionFromName(c.cast<std::string>())));
    }
    for (py::handle item : d["evidence"]) {
      const py::dict e = item.cast<py::dict>();
      PumpEvidence ev;
      ev.condition = UnwrapNamed(PumpConditionFromName(e["condition"].cast<std::string>()));
      // The string from the cast is a temporary, and PumpEvidence keeps only a view. Without
      // Interned the view would dangle as soon as this statement ends. The unit below needs the
      // same care.
      ev.name = Interned(e["name"].cast<std::string>());
      ev.value = e["value"].cast<double>();
      ev.unit = Interned(e["unit"].cast<std::string>());
      ev.threshold = e["threshold"].cast<double>();
      ev.supports = e["supports"].cast<bool>();
      r.evidence.push_back(ev);
    }
  }
  // The short keys of this dict go back to the three separate score members, the reverse of
  // IncompleteFillDict.
  if (d.contains("incomplete_fill")) {
    const py::dict f = d["incomplete_fill"].cast<py::dict>();
    r.incomplete_fill_score = f["score"].cast<double>();
    r.fluid_pound_score = f["fluid_pound"].cast<double>();
    r.gas_interference_score = f["gas_interference"].cast<double>();
  }
  if (d.contains("rod_check")) {
    const py::dict c = d["rod_check"].cast<py::dict>();
    // A reference, so the assignments below fill the check inside r and nothing has to be copied
    // back.
    PumpRodCheck& k = r.rod_check;
    k.fitted = c["fitted"].cast<bool>();
    k.assumed_weight_n = c["assumed_weight_n"].cast<double>();
    k.weight_n = c["weight_n"].cast<double>();
    k.card_weight_n = c["card_weight_n"].cast<double>();
    k.min_weight_n = c["min_weight_n"].cast<double>();
    k.max_weight_n = c["max_weight_n"].cast<double>();
    k.assumed_stiffness_n_per_m = c["assumed_stiffness_n_per_m"].cast<double>();
    k.stiffness_n_per_m = c["stiffness_n_per_m"].cast<double>();
    k.card_stiffness_n_per_m = c["card_stiffness_n_per_m"].cast<double>();
    k.parted_depth_m = c["parted_depth_m"].cast<double>();
  }
  if (d.contains("doubts")) {
    for (py::handle item : d["doubts"]) {
      const py::dict e = item.cast<py::dict>();
      // Filled by position, as name, card value, record value, unit. Both texts are interned,
      // since PumpDataDoubt gets views here just as the evidence does.
      r.doubts.push_back({Interned(e["name"].cast<std::string>()), e["card_value"].cast<double>(),
                          e["record_value"].cast<double>(), Interned(e["unit"].cast<std::string>())});
    }
  }
  return r;
}

}  // namespace

// Gives other bindings, such as loading, the input that pump_card would build, from fewer
// keywords. The arrays and rods are read here, so it needs the GIL.
PumpCardInput PumpInputOf(py::handle time, py::handle position, py::handle load, py::object rods,
                          double pump_depth, double plunger, double spm, double fluid_density,
                          double wellhead_pressure, double damping, int harmonics,
                          bool rods_assumed, bool pump_assumed) {
  // What the shorter list leaves out is fixed at the defaults of pump_card: no intake pressure,
  // steel rods, tubing not anchored, damping calibrated. The method below is Gibbs, also the
  // default there. If those defaults change, these must follow, or the two cards would differ for
  // the same call.
  const WellArgs w{rods,          pump_depth,        plunger, spm,
                   fluid_density, wellhead_pressure, 0.0,     kSteelModulusPa,
                   kSteelDensityKgM3, damping,       rods_assumed, pump_assumed,
                   false,         true};
  return InputOf(time, position, load, w, RodsOf(rods), harmonics, PumpCardMethod::kGibbs);
}

// Computes a prepared input and raises on failure, with the field names as a Python caller knows
// them. Call it with the GIL held: it releases the GIL for the computation and takes it back
// before an exception can be raised.
PumpCardResult ComputePumpCardNamed(const PumpCardInput& in) {
  Result<PumpCardResult> result = Status::Internal("not computed");
  {
    py::gil_scoped_release unlocked;
    result = ComputePumpCard(in);
  }
  return UnwrapNamed(std::move(result));
}

// Registers the feature class first, then the condition names, the two result classes and the four
// functions. PumpCard's features attribute returns a PumpCardFeatures, which pybind11 can convert
// only once that class is registered.
void BindPump(py::module_& m) {
  BindFeatures(m);
  py::list conditions;
  // Walks the enumerators by number, so they must run without gaps from kFull to kUnknown, both
  // included. A condition placed outside that range would be missing from CONDITIONS.
  for (int c = static_cast<int>(PumpCondition::kFull);
       c <= static_cast<int>(PumpCondition::kUnknown); ++c) {
    conditions.append(std::string(PumpConditionName(static_cast<PumpCondition>(c))));
  }
  // Turned into a tuple so that Python code can't change the list that error messages refer to.
  m.attr("CONDITIONS") = py::tuple(conditions);
  // The attributes are read-only. Plain figures come straight from the members; the arrays, names
  // and dicts are properties that build a new Python object on each read, so code that needs one
  // repeatedly does better to keep it.
  py::class_<PumpCardResult>(m, "PumpCard",
                             "The pump (downhole) card of a surface card and what is read from "
                             "it; every figure is finite.")
      .def_property_readonly(
          "position", [](const PumpCardResult& r) { return PointsOf(r.points, false); },
          "Plunger position above its lowest point, m (one per surface point).")
      .def_property_readonly(
          "load", [](const PumpCardResult& r) { return PointsOf(r.points, true); },
          "Load the plunger puts on the rods, N.")
      .def_readonly("gross_stroke_m", &PumpCardResult::gross_stroke_m)
      .def_readonly("net_stroke_m", &PumpCardResult::net_stroke_m)
      .def_readonly("fillage", &PumpCardResult::fillage, "net / gross stroke, 0..1.")
      .def_readonly("fluid_load_n", &PumpCardResult::fluid_load_n,
                    "Fluid load, N (upstroke - downstroke load level).")
      .def_property_readonly(
          "fluid_load_kN", [](const PumpCardResult& r) { return r.fluid_load_n / 1000; },
          "Fluid load, kN: fluid_load_n in the command's unit.")
      .def_readonly("displacement_m3_per_day", &PumpCardResult::displacement_m3_per_day)
      .def_property_readonly(
          "condition",
          [](const PumpCardResult& r) { return std::string(PumpConditionName(r.condition)); },
          "The pump's condition by its stable name, e.g. \"fluid_pound\".")
      .def_readonly("confidence", &PumpCardResult::confidence, "Of the condition, 0..1.")
      .def_property_readonly(
          "runner_up",
          [](const PumpCardResult& r) { return std::string(PumpConditionName(r.runner_up)); },
          "The next most likely condition (for \"unknown\", the closest one).")
      .def_readonly("runner_up_confidence", &PumpCardResult::runner_up_confidence,
                    "The runner-up's score, 0..1.")
      .def_property_readonly(
          "also_present",
          &AlsoPresent,
          "Conditions present besides the leading one, most likely first.")
      .def_property_readonly(
          "evidence",
          &EvidenceList,
          "What decided the call: dicts of condition, name, value, unit, threshold, supports.")
      .def_readonly("features", &PumpCardResult::features)
      .def_readonly("harmonics_used", &PumpCardResult::harmonics_used)
      .def_readonly("damping", &PumpCardResult::damping,
                    "The damping factor the pump card was computed with.")
      .def_readonly("damping_calibrated", &PumpCardResult::damping_calibrated,
                    "True when that damping was found from the card's energy balance (the "
                    "pump card's work equal to the expected fluid load over its travel); "
                    "False: the damping given.")
      .def_readonly("rods_assumed", &PumpCardResult::rods_assumed,
                    "The rod string was a guess (as the call said): the classes resting on it "
                    "have a capped confidence.")
      .def_readonly("pump_assumed", &PumpCardResult::pump_assumed,
                    "The pump and fluid were a guess (as the call said).")
      .def_property_readonly(
          "mended_points", [](const PumpCardResult& r) { return r.mended_points; },
          "Indices of the load samples mended before the pump card (isolated spikes or "
          "dropouts: the mean of their neighbours taken), in the points' order; empty: none.")
      .def_property_readonly("incomplete_fill", &IncompleteFillDict,
                             "The incomplete-fill family as one: {score, fluid_pound, "
                             "gas_interference}, each 0..1, whatever condition leads.")
      .def_property_readonly(
          "rod_check", [](const PumpCardResult& r) { return RodCheckDict(r.rod_check); },
          "The rod string checked against the card (N, N/m, m): fitted (an assumed string "
          "fitted to the card), assumed_weight_n, weight_n (taken), card_weight_n (what the "
          "downstroke asks), min_weight_n and max_weight_n (a steel string to the pump), the "
          "same three for stiffness_n_per_m, parted_depth_m (a rod part's depth, 0 none).")
      .def_property_readonly("doubts", &DoubtList,
                             "Figures of the well's record the card disagrees with: a list of "
                             "{name (rod_weight, rod_stiffness, fluid_load), card_value, "
                             "record_value, unit (N or N/m)}; the conditions resting on one "
                             "have a capped confidence.")
      .def_readonly("reversed", &PumpCardResult::reversed,
                    "The surface card ran counter-clockwise (written in reverse time order) "
                    "and was read backwards; position and load are in its physical order.")
      .def("to_dict", &PumpCardDict,
           "The figures and the points under the names and in the units of the command's JSON "
           "(m, kN, m3/d; pump_card a list of {position_m, load_kN}), rounded to 0.1 mm and 1 N.")
      .def(py::pickle(&PumpCardState, [](const py::dict& d) { return PumpCardFromState(d); }))
      .def("__repr__", [](const PumpCardResult& r) {
        // Uses Python's own str.format, so the number formats are Python's: a fillage of 0.8125
        // shows three decimals. The condition is turned into a string first, so that it prints as
        // its name.
        return py::str("PumpCard({} points, {}, fillage {:.3f}, gross stroke {:.3f} m)")
            .format(r.points.size(), std::string(PumpConditionName(r.condition)), r.fillage,
                    r.gross_stroke_m)
            .cast<std::string>();
      });

  // Only read access and no pickling, unlike PumpCard. pump holds the same kind of points as a
  // pump card, so PointsOf splits them into the two arrays.
  py::class_<SimulatedCard>(m, "SimulatedCard",
                            "A surface card made by the forward model, over one cycle at equal "
                            "time steps from the bottom of the stroke.")
      .def_property_readonly("time", [](const SimulatedCard& c) { return DoubleArray(c.time_s); })
      .def_property_readonly(
          "position", [](const SimulatedCard& c) { return DoubleArray(c.position_m); },
          "Polished rod position, m.")
      .def_property_readonly(
          "load", [](const SimulatedCard& c) { return DoubleArray(c.load_n); },
          "Polished rod load, N.")
      .def_property_readonly(
          "pump_position", [](const SimulatedCard& c) { return PointsOf(c.pump, false); },
          "The simulated plunger's position above its lowest point, m.")
      .def_property_readonly(
          "pump_load", [](const SimulatedCard& c) { return PointsOf(c.pump, true); },
          "The simulated plunger's load, N.")
      .def_readonly("expected_fluid_load_n", &SimulatedCard::expected_fluid_load_n);

  // Shared by pump_card and pump_cards, so the keywords common to both are described once. Each
  // puts its own opening in front. The joined string is a temporary that lives until the def call
  // is over, which is enough, as pybind11 keeps a copy of the text.
  const char* kWellDoc =
      "rods is a sequence of (length, diameter) pairs in m from the surface down; pump_depth "
      "and plunger (diameter) in m, spm strokes per minute, fluid_density kg/m3, pressures Pa, "
      "modulus Pa, rod_density kg/m3; damping is the dimensionless factor, the fallback when "
      "calibrate_damping finds none from the card's energy balance; method \"gibbs\" or "
      "\"finite_difference\". rods_assumed and pump_assumed say the rods or the pump (depth, "
      "plunger, fluid, pressures) are a guess, not the well's: the diagnosis then caps the "
      "classes resting on them and the damping is not calibrated on a guessed pump; "
      "tubing_anchored: no tubing stretch delays the pickup. Raises ValueError with the "
      "library's message for unusable input.";
  // The py::arg entries are paired with PumpCard's parameters by place, so both must stay in the
  // same order. Only time, position and load may be given by position; time has no default, so
  // None must be passed to get equal steps.
  m.def("pump_card", &PumpCard, py::arg("time"), py::arg("position"), py::arg("load"),
        py::kw_only(), py::arg("rods"), py::arg("pump_depth"), py::arg("plunger"), py::arg("spm"),
        py::arg("fluid_density"), py::arg("damping") = 0.1, py::arg("harmonics") = 15,
        py::arg("method") = "gibbs", py::arg("wellhead_pressure") = 0.0,
        py::arg("intake_pressure") = 0.0, py::arg("modulus") = kSteelModulusPa,
        py::arg("rod_density") = kSteelDensityKgM3, py::arg("rods_assumed") = false,
        py::arg("pump_assumed") = false, py::arg("tubing_anchored") = false,
        py::arg("calibrate_damping") = true,
        (std::string("The pump card of a surface card: time (s; None: equal steps over 60 / spm "
                     "s), polished rod position (m) and load (N), one value per point over one "
                     "cycle. ") +
         kWellDoc)
            .c_str());
  // Takes no rods, depth or rate, as those come from the card and the well. The remaining defaults
  // equal those of pump_card.
  m.def("pump_card_of", &PumpCardOf, py::arg("card"), py::arg("well"), py::kw_only(),
        py::arg("timing") = "auto", py::arg("damping") = 0.1, py::arg("harmonics") = 15,
        py::arg("method") = "gibbs", py::arg("rods_assumed") = false,
        py::arg("pump_assumed") = false, py::arg("tubing_anchored") = false,
        py::arg("calibrate_damping") = true,
        "The pump card of a Card (positions as fractions of the stroke, loads in hundredths of "
        "a kN) against its Well (or a dict of its fields): the rod string from gjs, Gcd1..3 and "
        "Gzj1..3, pump depth Lp, plunger Dp, fluid of Yymd and Smd mixed by Vw, wellhead "
        "pressure Pwh; stroke and rate the card's, or the well's where the card has 0. timing "
        "\"harmonic\" takes each point's time from the decoder's position rule (robust to "
        "positions rounded to a millimetre, as read_cards gives them), \"equal_steps\" spaces "
        "the points equally in time, \"auto\" takes the decoder's rule when the positions "
        "follow it and equal steps otherwise (measured positions). A Well from the folder is "
        "the well's own data; pass rods_assumed / pump_assumed for a well of typical or "
        "guessed parameters.");
  // The same keywords and defaults as pump_card, plus threads. spm is taken as a Python object
  // here, not a double, which is what lets RatesOf accept one number or a sequence.
  m.def("pump_cards", &PumpCards, py::arg("cards"), py::kw_only(), py::arg("rods"),
        py::arg("pump_depth"), py::arg("plunger"), py::arg("spm"), py::arg("fluid_density"),
        py::arg("damping") = 0.1, py::arg("harmonics") = 15, py::arg("method") = "gibbs",
        py::arg("wellhead_pressure") = 0.0, py::arg("intake_pressure") = 0.0,
        py::arg("modulus") = kSteelModulusPa, py::arg("rod_density") = kSteelDensityKgM3,
        py::arg("threads") = 0, py::arg("rods_assumed") = false,
        py::arg("pump_assumed") = false, py::arg("tubing_anchored") = false,
        py::arg("calibrate_damping") = true,
        (std::string("The pump cards of many surface cards of one well, each a (time, position, "
                     "load) triple, computed on `threads` threads (0: one per core) with the GIL "
                     "released; the same results as pump_card one by one, in order. A card that "
                     "fails raises for all, its index in the message. ") +
         kWellDoc)
            .c_str());
  // The pump keywords default to None rather than to a number, so that Simulate can tell "not
  // given", which keeps the typical model's value, from a 0 that replaces it. All arguments are
  // keywords. The seed has a fixed default, so calls that don't set it all pass the same one.
  m.def("simulate", &Simulate, py::kw_only(), py::arg("rods"), py::arg("pump_depth"),
        py::arg("plunger"), py::arg("spm"), py::arg("fluid_density"), py::arg("stroke"),
        py::arg("condition") = py::none(), py::arg("wellhead_pressure") = 0.0,
        py::arg("intake_pressure") = 0.0, py::arg("damping") = 0.1, py::arg("fill") = py::none(),
        py::arg("gas") = py::none(), py::arg("travelling_valve_leak") = py::none(),
        py::arg("standing_valve_leak") = py::none(), py::arg("tag_bottom") = py::none(),
        py::arg("tag_top") = py::none(), py::arg("parted_depth") = py::none(),
        py::arg("points") = 200, py::arg("load_noise") = 0.0, py::arg("position_noise") = 0.0,
        py::arg("seed") = 1, py::arg("surface_position") = py::none(),
        py::arg("modulus") = kSteelModulusPa, py::arg("rod_density") = kSteelDensityKgM3,
        "A surface card from the forward model for a rod string and a pump: stroke is the "
        "polished rod stroke (m) of a harmonic motion, or surface_position gives the motion at "
        "equal time steps. condition names a typical pump (\"full\", \"fluid_pound\", "
        "\"gas_interference\", ...); fill, gas, the valve leaks (shares of the swept volume per "
        "cycle), tag_bottom and tag_top (m) and parted_depth (m) set or override the pump's "
        "model. load_noise (N) and position_noise (m) add measurement noise from seed.");
}

}  // namespace tervolin::python
