// Card and decode: cards from arrays and from a terminal's words.
#include "card.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "arrays.h"
#include "bind.h"
#include "tervolin/exports.h"

namespace tervolin::python {
namespace {

// Position and load lie interleaved in the point array. Stepping by a whole CardPoint lets a view
// show one of the two without copying.
constexpr py::ssize_t kPointStride = sizeof(CardPoint);

// The range is tested while the value is still a double: 1e39 is finite there but has no float to
// convert to. The constructor and the stroke and spm setters share this check, so neither route
// admits a value the other refuses.
float NotNegative(double value, const char* name) {
  if (!std::isfinite(value) || value < 0 || value > FLT_MAX) {
    throw py::value_error(std::string(name) +
                          " must be finite and not negative, within a 32-bit float");
  }
  return static_cast<float>(value);
}

// Every argument is checked before the Card is made, so bad input raises and leaves nothing half
// filled. FloatNumbers has already ensured finite values within float range, which the narrowing
// casts below rely on.
Card MakeCard(py::handle position, py::handle load, double stroke, double spm) {
  const std::vector<double> w = FloatNumbers(position, "position");
  const std::vector<double> f = FloatNumbers(load, "load");
  if (w.size() != f.size()) {
    throw py::value_error("position and load differ in length (" + std::to_string(w.size()) +
                          " and " + std::to_string(f.size()) + ")");
  }
  // The copy loop indexes the figure's points without a bound of its own, so this limit must stay
  // ahead of it.
  if (w.size() > static_cast<size_t>(kMaxCardPoints)) {
    throw py::value_error("a card holds at most " + std::to_string(kMaxCardPoints) +
                          " points, not " + std::to_string(w.size()));
  }
  const float stroke_m = NotNegative(stroke, "stroke");
  const float rate = NotNegative(spm, "spm");
  Card card;
  Figure& fig = *card.figure;
  fig.PointCount = static_cast<int>(w.size());
  for (size_t i = 0; i < w.size(); ++i) {
    fig.Points[i] = {static_cast<float>(w[i]), static_cast<float>(f[i])};
  }
  // minmax_element on an empty vector returns its end, which must not be dereferenced. A card
  // without points keeps the ranges its new Figure came with.
  if (!w.empty()) {
    const auto [wlo, whi] = std::minmax_element(w.begin(), w.end());
    const auto [flo, fhi] = std::minmax_element(f.begin(), f.end());
    // The extremes are found in double and narrowed afterwards. Narrowing keeps order, so each
    // range value equals the narrowed value of a stored point.
    fig.MinW = static_cast<float>(*wlo);
    fig.MaxW = static_cast<float>(*whi);
    fig.MinF = static_cast<float>(*flo);
    fig.MaxF = static_cast<float>(*fhi);
  }
  // Only stroke and rate are set besides the points and ranges; the stored production figures, the
  // well name and the time stay as a new Card has them.
  fig.chongcheng = stroke_m;
  fig.chongci = rate;
  return card;
}

// Numbers is enough here in place of FiniteNumbers, because the loop below refuses NaN and
// infinities itself, naming the word's index.
Card Decode(py::handle words_obj) {
  const std::vector<double> values = Numbers(words_obj, "words");
  if (values.size() > static_cast<size_t>(kMaxCardPoints)) {
    throw py::value_error("a card holds at most " + std::to_string(kMaxCardPoints) +
                          " words, not " + std::to_string(values.size()));
  }
  std::vector<unsigned short> words(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    const double v = values[i];
    // The range test is written as a negation so that NaN, which fails every comparison, is
    // refused as well. 65535 passes; 65536 and -1 fail the range, and 12.5 fails the floor test.
    if (!(v >= 0 && v <= 65535) || v != std::floor(v)) {
      throw py::value_error("words[" + std::to_string(i) + "] is not a 16-bit word (0..65535)");
    }
    words[i] = static_cast<unsigned short>(v);
  }
  Figure* decoded = ZipdataCode(words.data(), static_cast<int>(words.size()));
  Card card;
  *card.figure = *decoded;
  // The decoded figure comes from the library and goes back through its own release function,
  // after its contents have been copied into the card. The pointer is not used again.
  FreeFigure(decoded);
  return card;
}

// The Python object itself is taken, not just a Card reference, because FloatView needs an owner:
// the array must keep the card alive while it points into its figure.
py::array_t<float> Positions(py::object self) {
  const Card& c = self.cast<const Card&>();
  return FloatView(&c.figure->Points[0].W, c.figure->PointCount, kPointStride, self);
}

py::array_t<float> Loads(py::object self) {
  const Card& c = self.cast<const Card&>();
  return FloatView(&c.figure->Points[0].F, c.figure->PointCount, kPointStride, self);
}

// The points in SI: positions in m (the stroke's share times the stroke,
// as the command's position_m), loads in kN (as its load_kN).
py::array_t<double> PositionsM(const Card& c) {
  // This is a fresh array, unlike the raw view, so a later change of stroke shows only when the
  // property is read again.
  py::array_t<double> out(c.figure->PointCount);
  double* p = out.mutable_data();
  for (int i = 0; i < c.figure->PointCount; ++i) {
    // The raw value is widened to double before the product, so no float rounding is added. With a
    // stroke of 3 m, raw 0.5 gives 1.5 m; with a stroke of 0, every position is 0.
    p[i] = static_cast<double>(c.figure->Points[i].W) * c.figure->chongcheng;
  }
  return out;
}

py::array_t<double> LoadsKn(const Card& c) {
  py::array_t<double> out(c.figure->PointCount);
  double* f = out.mutable_data();
  // Raw loads count hundredths of a kN, so 5230 becomes 52.3 kN.
  for (int i = 0; i < c.figure->PointCount; ++i) f[i] = c.figure->Points[i].F / 100.0;
  return out;
}

// The test time as a naive datetime (the field's local time, as stored);
// None for a card without one or with a text that is not a time.
py::object TimeOf(const Card& c) {
  // The extra %c catches text after the seconds: "2026-01-02 03:04:05" converts exactly 6 fields,
  // while the same text with a "Z" behind it converts 7 and is rejected. An empty time converts
  // none and gives None too.
  int y, mo, d, h, mi, sec;
  char tail;
  if (std::sscanf(c.time.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &sec, &tail) !=
      6) {
    return py::none();
  }
  // The scan checks only the form; whether the day and hour exist is left to Python's datetime
  // constructor, and its exception is turned into None.
  try {
    return py::module_::import("datetime").attr("datetime")(y, mo, d, h, mi, sec);
  } catch (const py::error_already_set&) {
    return py::none();  // 2026-02-30 and the like
  }
}

}  // namespace

// The figures rounded as the command's JSON rounds them (0.1 mm, 0.01 per
// minute, 0.001 m3/d, 0.0001 of a share, 1 N): a single-precision 1.73
// reads 1.73, not 1.7300000190734863.
double Rounded(double value, int decimals) {
  // The value is scaled up, rounded to a whole number with halves away from zero, and scaled back.
  // With 4 decimals, 0.37038 becomes 3703.8, then 3704, then 0.3704.
  const double scale = std::pow(10.0, decimals);
  const double r = std::round(value * scale) / scale;
  // A small negative such as -0.00003 at 4 decimals rounds to negative zero, which would print as
  // -0.0. It compares equal to 0, so this line replaces it with plain 0.0.
  return r == 0 ? 0.0 : r;
}

namespace {

// The card under the names and in the units of the command's JSON.
py::dict CardDict(const Card& c) {
  const Figure& f = *c.figure;
  py::dict d;
  d["well"] = c.well;
  // The key is present even without a time, with None as its value, so readers can rely on the
  // same set of keys.
  d["time"] = c.time.empty() ? py::object(py::none()) : py::object(py::str(c.time));
  d["stroke_m"] = Rounded(f.chongcheng, 4);
  d["rate_spm"] = Rounded(f.chongci, 2);
  d["theoretical_m3_per_day"] = Rounded(f.llcl, 3);
  d["production_m3_per_day"] = Rounded(f.cl, 3);
  d["efficiency"] = Rounded(f.bx, 4);
  d["max_load_kN"] = Rounded(f.MaxF / 100.0, 3);
  d["min_load_kN"] = Rounded(f.MinF / 100.0, 3);
  py::list points;
  // The count is limited to what the point array can hold before it bounds the loop, whatever the
  // figure carries.
  const int n = std::clamp(f.PointCount, 0, kMaxCardPoints);
  for (int i = 0; i < n; ++i) {
    py::dict point;
    // The product is rounded, not its factors: raw 0.12346 times 3 m is 0.37038 and gives 0.3704,
    // while rounding the raw value first would give 0.3705.
    point["position_m"] = Rounded(static_cast<double>(f.Points[i].W) * f.chongcheng, 4);
    point["load_kN"] = Rounded(f.Points[i].F / 100.0, 3);
    points.append(point);
  }
  d["points"] = points;
  return d;
}

// Every field of the card, exactly: the points as their float32 bytes.
py::tuple CardState(const Card& c) {
  const Figure& f = *c.figure;
  const int n = std::clamp(f.PointCount, 0, kMaxCardPoints);
  const py::bytes points(reinterpret_cast<const char*>(f.Points),
                         static_cast<size_t>(n) * sizeof(CardPoint));
  // CardFromState reads this tuple by position: 0 holds the points, 1 to 9 the floats, 10 the well
  // and 11 the time. A change of order or length must be made in both functions.
  return py::make_tuple(points, f.MinW, f.MaxW, f.MinF, f.MaxF, f.chongcheng, f.chongci, f.llcl,
                        f.cl, f.bx, c.well, c.time);
}

Card CardFromState(const py::tuple& t) {
  if (t.size() != 12) throw py::value_error("not a pickled Card");
  const std::string points = t[0].cast<std::string>();
  // A length that ends inside a point, or more bytes than the point array holds, is refused here,
  // because the memcpy below copies the full length unchecked.
  if (points.size() % sizeof(CardPoint) != 0 ||
      points.size() > kMaxCardPoints * sizeof(CardPoint)) {
    throw py::value_error("not a pickled Card");
  }
  Card c;
  Figure& f = *c.figure;
  // The point count is not stored separately; it follows from the byte length, so count and data
  // cannot disagree.
  f.PointCount = static_cast<int>(points.size() / sizeof(CardPoint));
  std::memcpy(f.Points, points.data(), points.size());
  // The order has to match the floats in CardState, since entry i is filled from tuple element i +
  // 1. Swapping two would load without an error and exchange their values.
  float* const fields[] = {&f.MinW,    &f.MaxW, &f.MinF, &f.MaxF, &f.chongcheng,
                           &f.chongci, &f.llcl, &f.cl,   &f.bx};
  for (size_t i = 0; i < std::size(fields); ++i) *fields[i] = t[i + 1].cast<float>();
  c.well = t[10].cast<std::string>();
  c.time = t[11].cast<std::string>();
  return c;
}

// Python's own format gives the numbers, so {:g} shows a stroke of 3 as "3". The well name goes
// through repr and appears quoted; well and time are left out when empty.
std::string Repr(const Card& c) {
  const Figure& f = *c.figure;
  std::string text = py::str("Card({} points, stroke {:g} m, spm {:g}")
                         .format(f.PointCount, f.chongcheng, f.chongci)
                         .cast<std::string>();
  if (!c.well.empty()) text += ", well " + py::repr(py::str(c.well)).cast<std::string>();
  if (!c.time.empty()) text += ", " + c.time;
  return text + ")";
}

}  // namespace

// The raw properties are views into the card, while position_m and load_kN are computed copies.
// Only stroke and spm can be assigned: a new stroke changes what position_m gives at its next
// read, but leaves the raw points and the stored production figures as they were.
void BindCards(py::module_& m) {
  py::class_<Card>(m, "Card",
                   "A dynamometer card: polished-rod position and load over one pumping cycle, in "
                   "time order, with its stroke, rate and stored analysis: position_m and "
                   "load_kN in m and kN; raw_position and raw_load (also position and load) in "
                   "the library's units, a fraction of the stroke and hundredths of a kN, as the "
                   "constructor takes them.")
      .def(py::init(&MakeCard), py::arg("position"), py::arg("load"), py::arg("stroke") = 0.0,
           py::arg("spm") = 0.0,
           "A card of up to 1024 points; the ranges are taken from the points. Raises "
           "ValueError for arrays of different lengths, too many points or values that are not "
           "finite or lie beyond a 32-bit float.")
      .def_property_readonly("position_m", &PositionsM,
                             "Positions above the lowest point, m (the raw position times the "
                             "stroke; float64, a copy), as the command's position_m.")
      .def_property_readonly("load_kN", &LoadsKn,
                             "Loads, kN (the raw load / 100; float64, a copy), as the command's "
                             "load_kN.")
      .def_property_readonly("raw_position", &Positions,
                             "Positions as the library holds them: a fraction of the stroke "
                             "(float32, read-only view).")
      .def_property_readonly("raw_load", &Loads,
                             "Loads as the library holds them: hundredths of a kN (float32, "
                             "read-only view).")
      .def_property_readonly("position", &Positions,
                             "The raw positions, a fraction of the stroke (as raw_position; "
                             "position_m is in m).")
      .def_property_readonly("load", &Loads,
                             "The raw loads, hundredths of a kN (as raw_load; load_kN is in kN).")
      .def("__len__", [](const Card& c) { return c.figure->PointCount; })
      .def_property_readonly(
          "max_position", [](const Card& c) { return c.figure->MaxW; }, "MaxW.")
      .def_property_readonly(
          "min_position", [](const Card& c) { return c.figure->MinW; }, "MinW.")
      .def_property_readonly(
          "max_load", [](const Card& c) { return c.figure->MaxF; }, "MaxF, hundredths of a kN.")
      .def_property_readonly(
          "min_load", [](const Card& c) { return c.figure->MinF; }, "MinF, hundredths of a kN.")
      .def_property(
          "stroke", [](const Card& c) { return c.figure->chongcheng; },
          [](Card& c, double v) { c.figure->chongcheng = NotNegative(v, "stroke"); },
          "Stroke length, m (chongcheng).")
      .def_property(
          "spm", [](const Card& c) { return c.figure->chongci; },
          [](Card& c, double v) { c.figure->chongci = NotNegative(v, "spm"); },
          "Stroke rate, strokes per minute (chongci).")
      .def_property_readonly(
          "theoretical", [](const Card& c) { return c.figure->llcl; },
          "Stored theoretical production, m3/d (llcl).")
      .def_property_readonly(
          "production", [](const Card& c) { return c.figure->cl; }, "Stored production, m3/d (cl).")
      .def_property_readonly(
          "efficiency", [](const Card& c) { return c.figure->bx; }, "Stored efficiency (bx).")
      .def_readonly("well", &Card::well, "Well name (ID).")
      .def_property_readonly("time", &TimeOf,
                             "Test time (RQ) as a datetime, the field's local time without a "
                             "zone; None when the card has none.")
      .def_readonly("time_text", &Card::time, "Test time as stored, \"20yy-mm-dd hh:mm:ss\".")
      .def("to_dict", &CardDict,
           "The card under the names and in the units of the command's JSON: stroke_m, "
           "rate_spm, theoretical_m3_per_day, production_m3_per_day, efficiency, max_load_kN, "
           "min_load_kN and points, a list of {position_m, load_kN}.")
      .def(py::pickle(&CardState, [](const py::tuple& t) { return CardFromState(t); }))
      .def("__repr__", &Repr);

  // The resulting Card has no well name and no time, as the words supply neither.
  m.def("decode", &Decode, py::arg("words"),
        "Decodes a field terminal's compressed 16-bit words (one per point, at most 1024) into a "
        "Card, the same numbers as ZipdataCode. Raises ValueError for a value that is not a "
        "16-bit word.");
}

}  // namespace tervolin::python
