// loading: what a card says about the well's loading (tervolin/loading.h)
// on numpy arrays, SI units in, the command's JSON names and units out of
// to_dict().
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "arrays.h"
#include "bind.h"
#include "pump_input.h"
#include "tervolin/loading.h"
#include "tervolin/loading_data.h"
#include "tervolin/loading_json.h"

namespace tervolin::python {
namespace {

// A unit: a designation (its catalogued geometry, or its ratings and the
// dict's geometry) or a dict of PumpingUnit's fields in SI units.
PumpingUnit UnitOf(py::handle given) {
  // A plain string has to name a catalogued unit, as no dict is there to supply the lengths. The
  // error therefore points to the dict form, the way in for a designation outside the catalogue.
  if (py::isinstance<py::str>(given)) {
    Result<PumpingUnit> u = CatalogueUnit(given.cast<std::string>());
    if (!u.ok()) {
      throw py::value_error(u.status().message() +
                            " (give a dict with its designation and geometry a, c, i, k, p, r)");
    }
    return *u;
  }
  // Other types are refused here, so the unchecked reinterpret_borrow below is only reached with a
  // real dict.
  if (!py::isinstance<py::dict>(given)) {
    throw py::value_error("unit must be a designation or a dict of the unit's fields");
  }
  const py::dict d = py::reinterpret_borrow<py::dict>(given);
  PumpingUnit u;
  // The designation comes before the numbers because it assigns the whole unit: run later, it
  // would wipe out the fields the caller gave. A catalogued name brings its geometry, and another
  // is parsed for what its own text says.
  if (d.contains("designation")) {
    const std::string name = d["designation"].cast<std::string>();
    Result<PumpingUnit> catalogued = CatalogueUnit(name);
    u = catalogued.ok() ? *catalogued : Unwrap(ParseUnitDesignation(name));
  }
  // Each entry ties a dict key to the member of u it fills. The same table drives the assignment
  // and the check for unknown keys, so a new numeric field needs just one entry here.
  const struct {
    const char* key;
    double* field;
  } numbers[] = {
      {"a", &u.a_m}, {"c", &u.c_m}, {"i", &u.i_m}, {"k", &u.k_m}, {"p", &u.p_m}, {"r", &u.r_m},
      {"structural_unbalance", &u.structural_unbalance_n},
      {"counterbalance_moment", &u.counterbalance_moment_nm},
      {"counterbalance_phase", &u.counterbalance_phase_rad},
      {"movable_weights", &u.movable_weights_n},
      {"air_counterbalance", &u.air_counterbalance_n},
      {"gearbox_rating", &u.gearbox_rating_nm},
      {"structure_rating", &u.structure_rating_n},
      {"stroke", &u.stroke_m},
  };
  // A key that is present replaces what the designation gave, and an absent one leaves it. With a
  // designation and "r": 1.0, for instance, r_m becomes 1.0 and the other lengths stay.
  for (const auto& [key, field] : numbers) {
    if (d.contains(key)) *field = d[key].cast<double>();
  }
  // A key must be in the table or be one of the three text fields. A misspelt one such as
  // "gearbox_ratings" thus raises instead of leaving the rating silently unset.
  for (const auto item : d) {
    const std::string key = item.first.cast<std::string>();
    bool known = key == "designation" || key == "kind" || key == "rotation";
    for (const auto& n : numbers) known = known || key == n.key;
    if (!known) throw py::value_error("unit: unknown field \"" + key + "\"");
  }
  // An empty optional from the lookup means the text names no kind, which raises. Without the key,
  // the kind already in u stays; rotation works the same way.
  if (d.contains("kind")) {
    const std::optional<UnitKind> kind = UnitKindNamed(d["kind"].cast<std::string>());
    if (!kind) throw py::value_error("unit kind must be \"conventional\", \"phased\" or \"air\"");
    u.kind = *kind;
  }
  if (d.contains("rotation")) {
    const std::optional<CrankRotation> r = CrankRotationNamed(d["rotation"].cast<std::string>());
    if (!r) throw py::value_error("unit rotation must be \"cw\" or \"ccw\"");
    u.rotation = *r;
  }
  return u;
}

// Turns the Python arguments into a pump card input and a LoadingWell, computes the pump card,
// then the loading from all three. An optional argument is copied only when it isn't None, so one
// left out keeps the LoadingWell default, while a pressure given as 0 is set.
Loading ComputeLoadingOf(py::handle time, py::handle position, py::handle load, py::object rods,
                         double pump_depth, double plunger, double spm, double fluid_density,
                         double wellhead_pressure, double damping, int harmonics,
                         bool rods_assumed, bool pump_assumed, py::object rod_grades,
                         py::object tensile_strength, double service_factor,
                         py::object tubing_pressure, py::object casing_pressure, py::object unit) {
  // Times left out are filled in here with equal steps over 60 / spm seconds. The input no longer
  // shows that, so times_measured below passes the difference on.
  const PumpCardInput in = PumpInputOf(time, position, load, rods, pump_depth, plunger, spm,
                                       fluid_density, wellhead_pressure, damping, harmonics,
                                       rods_assumed, pump_assumed);
  LoadingWell well;
  if (!rod_grades.is_none()) well.rod_grades = rod_grades.cast<std::vector<std::string>>();
  if (!tensile_strength.is_none()) well.tensile_strength_pa = Numbers(tensile_strength, "tensile_strength");
  well.service_factor = service_factor;
  if (!tubing_pressure.is_none()) well.tubing_pressure_pa = tubing_pressure.cast<double>();
  if (!casing_pressure.is_none()) well.casing_pressure_pa = casing_pressure.cast<double>();
  // The unit is read before the pump card is computed, so a mistake in it raises without waiting
  // for that work.
  if (!unit.is_none()) well.unit = UnitOf(unit);
  well.times_measured = !time.is_none();
  // ComputePumpCardNamed releases the GIL itself, so it has to be called here, with the GIL held,
  // and not inside the block below.
  const PumpCardResult pump = ComputePumpCardNamed(in);
  // A placeholder, overwritten in the block, so that the result outlives the scope that runs
  // without the GIL. Unwrapping waits until the GIL is back, since raising a Python exception
  // needs it.
  Result<Loading> result = Status::Internal("not computed");
  {
    py::gil_scoped_release unlocked;
    result = ComputeLoading(in, pump, well);
  }
  return Unwrap(std::move(result));
}

// The figures in the command's vocabulary (the library's), NaN kept as NaN.
py::dict LoadingDict(const Loading& l) {
  // Going through the library's JSON text gives the names and units a single source. Python's
  // json.loads accepts NaN as a number, though strict JSON has none.
  return py::module_::import("json").attr("loads")(LoadingJsonText(l, NonFinite::kNamed));
}

}  // namespace

void BindLoading(py::module_& m) {
  py::class_<Loading>(m, "Loading",
                      "What a card says about the well's loading: rod stress by taper against "
                      "the modified Goodman diagram, compression at the bottom, power, intake "
                      "pressure and fluid level, and gearbox torque for a given pumping unit. "
                      "Attributes in SI units (names say which).")
      .def_readonly("rods_assumed", &Loading::rods_assumed)
      .def_readonly("rods_note", &Loading::rods_note)
      .def_readonly("highest_goodman_loading", &Loading::highest_goodman_loading)
      .def_readonly("bottom_min_load_n", &Loading::bottom_min_load_n)
      .def_readonly("bottom_in_compression", &Loading::bottom_in_compression)
      .def_readonly("compression_length_m", &Loading::compression_length_m)
      .def_readonly("polished_rod_power_w", &Loading::polished_rod_power_w)
      .def_readonly("pump_power_w", &Loading::pump_power_w)
      .def_readonly("lift_efficiency", &Loading::lift_efficiency)
      .def_readonly("intake_known", &Loading::intake_known)
      .def_readonly("intake_note", &Loading::intake_note)
      .def_readonly("intake_pressure_pa", &Loading::intake_pressure_pa)
      .def_readonly("discharge_pressure_pa", &Loading::discharge_pressure_pa)
      .def_readonly("fluid_level_above_pump_m", &Loading::fluid_level_above_pump_m)
      .def_readonly("depth_to_fluid_m", &Loading::depth_to_fluid_m)
      .def_readonly("torque_known", &Loading::torque_known)
      .def_readonly("torque_note", &Loading::torque_note)
      .def_property_readonly("crank_angle_rad", [](const Loading& l) { return DoubleArray(l.crank_angle_rad); })
      .def_property_readonly("net_torque_nm", [](const Loading& l) { return DoubleArray(l.net_torque_nm); })
      .def_readonly("peak_torque_nm", &Loading::peak_torque_nm)
      .def_readonly("gearbox_loading", &Loading::gearbox_loading)
      .def_readonly("counterbalance_advice", &Loading::counterbalance_advice)
      .def("to_dict", &LoadingDict,
           "The figures under the names and in the units of the command's JSON (kN, MPa, kW, m, "
           "degrees).")
      .def("__repr__", [](const Loading& l) {
        return py::str("Loading({} tapers, highest Goodman loading {:.2f}, torque {})")
            .format(l.tapers.size(), l.highest_goodman_loading, l.torque_known ? "known" : "not known")
            .cast<std::string>();
      });
  // Only the three curves may be given by position, so plain doubles such as pump_depth and
  // plunger can't be swapped unnoticed. pybind11 pairs the py::arg entries with ComputeLoadingOf's
  // parameters by place, so both lists must keep the same order.
  m.def("loading", &ComputeLoadingOf, py::arg("time"), py::arg("position"), py::arg("load"),
        py::kw_only(), py::arg("rods"), py::arg("pump_depth"), py::arg("plunger"), py::arg("spm"),
        py::arg("fluid_density"), py::arg("wellhead_pressure") = 0.0, py::arg("damping") = 0.1,
        py::arg("harmonics") = 15, py::arg("rods_assumed") = false,
        py::arg("pump_assumed") = false, py::arg("rod_grades") = py::none(),
        py::arg("tensile_strength") = py::none(), py::arg("service_factor") = 1.0,
        py::arg("tubing_pressure") = py::none(), py::arg("casing_pressure") = py::none(),
        py::arg("unit") = py::none(),
        "The loading of a surface card (time s or None, position m, load N) on the well of "
        "pump_card's keywords: rod_grades per taper (\"K\", \"C\", \"D\", \"KD\"; left out: D, "
        "said so), tensile_strength per taper (Pa, a user's own T), service_factor of the "
        "Goodman diagram, tubing_pressure and casing_pressure (Pa, when known), unit a "
        "catalogued designation such as \"C-80D-133-48\" or a dict of the unit's fields (SI: "
        "designation, kind conventional/phased/air, rotation cw/ccw, a, c, i, k, p, r, "
        "structural_unbalance, counterbalance_moment, counterbalance_phase, movable_weights, "
        "air_counterbalance, gearbox_rating). Without times the crank angle comes from the "
        "positions. Raises ValueError naming the field for unusable input.");
  m.def("unit_designations", &CatalogueDesignations, "The catalogued pumping units' designations.");
}

}  // namespace tervolin::python
