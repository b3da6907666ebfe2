// Well: the 26 parameters of a well (JingParam), in SI units, from keyword
// arguments or a dict.
#include "well.h"

#include <cmath>
#include <string>

#include "bind.h"
#include "tervolin/well_check.h"

namespace tervolin::python {
namespace {

// Moves well parameters between Python values and a JingParam, and registers the Python class
// around that record. One table pairs each float field's name with its member, and the setter, the
// dict conversion, the properties and the error text all walk it; the integer gjs is handled
// apart. Constructors, dict conversion and property setters all store through SetField, which
// checks the type, then the value, and only then writes. Rules that span several fields wait for
// check().
struct FloatField {
  const char* name;
  float JingParam::*member;
  const char* doc;
};

// In the record's order, after gjs.
constexpr FloatField kFields[] = {
    {"Dp", &JingParam::Dp, "plunger diameter, m"},
    {"Dn", &JingParam::Dn, "tubing inner diameter, m"},
    {"Lp", &JingParam::Lp, "pump depth, m"},
    {"Pwh", &JingParam::Pwh, "wellhead pressure, Pa"},
    {"Tjkwd", &JingParam::Tjkwd, "kept, unused"},
    {"Smd", &JingParam::Smd, "water density, kg/m3"},
    {"Tyqmd", &JingParam::Tyqmd, "gas density, kg/m3"},
    {"Yymd", &JingParam::Yymd, "oil density, kg/m3"},
    {"Bo", &JingParam::Bo, "oil volume factor"},
    {"Rp", &JingParam::Rp, "producing gas-oil ratio, m3/m3"},
    {"Vw", &JingParam::Vw, "water per unit of oil volume, m3/m3"},
    {"Rs", &JingParam::Rs, "dissolved gas-oil ratio, m3/m3"},
    {"U1", &JingParam::U1, "liquid viscosity"},
    {"Ug", &JingParam::Ug, "gas viscosity"},
    {"Hd", &JingParam::Hd, "intake head depth figure, m"},
    {"H", &JingParam::H, "tubing length / depth figure, m"},
    {"Z", &JingParam::Z, "gas deviation factor"},
    {"Gcd1", &JingParam::Gcd1, "rod section 1 length, m"},
    {"Gcd2", &JingParam::Gcd2, "rod section 2 length, m"},
    {"Gcd3", &JingParam::Gcd3, "rod section 3 length, m"},
    {"Gzj1", &JingParam::Gzj1, "rod section 1 diameter, m"},
    {"Gzj2", &JingParam::Gzj2, "rod section 2 diameter, m"},
    {"Gzj3", &JingParam::Gzj3, "rod section 3 diameter, m"},
    {"n", &JingParam::n, "stroke rate, strokes per minute"},
    {"sl", &JingParam::sl, "stroke length, m"},
};

// Built from the table, so the list in the error text follows the fields SetField accepts.
std::string FieldNames() {
  std::string names = "gjs";
  for (const FloatField& f : kFields) names += std::string(", ") + f.name;
  return names;
}

double NumberOf(py::handle value, const std::string& name) {
  // Python's bool is a subclass of int, so it is ruled out first or True would pass as 1. The
  // __float__ test admits number-like objects such as NumPy scalars, while a string like "5" has
  // no such method and is refused.
  if (py::isinstance<py::bool_>(value) ||
      !(py::isinstance<py::int_>(value) || py::isinstance<py::float_>(value) ||
        py::hasattr(value, "__float__"))) {
    throw py::value_error("well field " + name + " must be a number");
  }
  return value.cast<double>();
}

// A value a well can have (CheckWellField): ValueError with the range and
// the likely unit otherwise. Zero passes where the analysis does without.
double Plausible(const std::string& name, double v) {
  // Checks the double as given, before the caller narrows it to 32 bits.
  if (Status s = CheckWellField(name, v); !s.ok()) throw py::value_error(s.message());
  return v;
}

// The member is assigned last, so a refused value leaves the field as it was.
void SetField(JingParam& well, const std::string& name, py::handle value) {
  const double v = NumberOf(value, name);
  if (name == "gjs") {
    // Not a number differs from itself and is refused here too. The bounds are those of int32_t,
    // which keeps the cast below defined: 3.0 passes, 2.5 does not.
    if (v != std::floor(v) || v < -2147483648.0 || v > 2147483647.0) {
      throw py::value_error("well field gjs must be a whole number");
    }
    well.gjs = static_cast<int32_t>(Plausible(name, v));
    return;
  }
  // Names match exactly, case included, so "dp" falls through to the error.
  for (const FloatField& f : kFields) {
    if (name == f.name) {
      well.*f.member = static_cast<float>(Plausible(name, v));
      return;
    }
  }
  throw py::value_error("unknown well field '" + name + "'; the fields are " + FieldNames());
}

// The first bad entry throws and the local record is dropped, so no half-filled well gets out.
JingParam FromMapping(py::handle mapping) {
  JingParam well;
  // The borrow does not check the type: callers must already hold a dict, as WellOf and both
  // constructors do.
  for (auto item : py::reinterpret_borrow<py::dict>(mapping)) {
    SetField(well, py::str(item.first), item.second);
  }
  return well;
}

// Floats come back widened from 32 bits, so a Dp set as 0.056 reads as about 0.0560000017.
py::dict ToDict(const JingParam& well) {
  py::dict d;
  d["gjs"] = well.gjs;
  for (const FloatField& f : kFields) d[f.name] = well.*f.member;
  return d;
}

}  // namespace

// Returns a copy, so later changes to it do not reach the Python object. A dict gets the checks on
// single fields only, not those of check().
JingParam WellOf(py::handle obj) {
  if (py::isinstance<JingParam>(obj)) return obj.cast<JingParam>();
  if (py::isinstance<py::dict>(obj)) return FromMapping(obj);
  throw py::value_error("a well must be a tervolin.Well or a dict of its fields");
}

void BindWells(py::module_& m) {
  py::class_<JingParam> cls(m, "Well",
                            "The 26 parameters of a well (JingParam), in SI units: m, Pa, "
                            "kg/m3. Made from keyword arguments or a dict; fields left out are 0. Raises "
                            "ValueError for a value a well cannot have: not finite, beyond a "
                            "32-bit float, negative, 0 where the analysis needs it (gjs, Dp, Dn, "
                            "Lp, Pwh, Yymd, H, Gcd1, Gzj1) or outside what wells have, naming "
                            "the likely unit.");
  // Overloads are tried in order; a positional dict does not fit the keyword-only form and goes on
  // to the second.
  cls.def(py::init([](py::kwargs fields) { return FromMapping(fields); }),
          "Well(**fields): e.g. Well(gjs=1, Dp=0.056, Lp=1000, ...).")
      .def(py::init([](py::dict fields) { return FromMapping(fields); }), py::arg("fields"),
           "Well(dict) with the same field names.")
      .def_property(
          "gjs", [](const JingParam& w) { return w.gjs; },
          [](JingParam& w, py::handle v) { SetField(w, "gjs", v); },
          "number of rod sections (1..3)");
  for (const FloatField& f : kFields) {
    // The lambdas outlive this loop, so they capture copies of the name and member pointer.
    const std::string name = f.name;
    auto member = f.member;
    // The setter takes a plain handle so that a wrong type reaches SetField and raises ValueError,
    // not pybind11's own TypeError.
    cls.def_property(
        f.name, [member](const JingParam& w) { return w.*member; },
        [name](JingParam& w, py::handle v) { SetField(w, name, v); }, f.doc);
  }
  cls.def("to_dict", &ToDict, "The 26 fields as a dict.")
      .def(
          "check",
          [](const JingParam& w) {
            // Setters see one field at a time, so fields that contradict each other are only
            // caught here.
            if (Status s = CheckWellPlausible(w); !s.ok()) throw py::value_error(s.message());
          },
          "Raises ValueError unless the whole well can exist (CheckWellPlausible): every field "
          "the analysis needs given, each rod section up to gjs with its length and diameter, "
          "water with its density, rods that reach the pump.")
      .def("__eq__",
           [](const JingParam& a, const JingParam& b) { return ToDict(a).equal(ToDict(b)); })
      .def("__repr__",
           [](const JingParam& w) { return "Well(" + std::string(py::str(ToDict(w))) + ")"; });
}

}  // namespace tervolin::python
