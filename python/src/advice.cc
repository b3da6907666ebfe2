// advise and events: a well's advice and its events from its cards as
// read_cards(..., pump_cards=True) gives them, through tervolin/advice.h
// and tervolin/well_events.h; records with to_dict().
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <vector>

#include "bind.h"
#include "card.h"
#include "tervolin/advice.h"
#include "tervolin/card_rules.h"
#include "tervolin/well_events.h"
#include "well.h"

namespace tervolin::python {
namespace {

// Seconds of a "YYYY-MM-DD HH:MM:SS" test time counted as UTC (the tables'
// clock: only differences matter).
int64_t SecondsOf(const std::string& t) {
  // The fields start at zero, but a zero never stands in for a missing part, since the next test
  // accepts only a text that gave all six.
  int v[6] = {};
  // sscanf returns how many fields it converted, so a bare date such as "2024-03-01" gives 3 and
  // raises ValueError instead of counting as midnight.
  if (std::sscanf(t.c_str(), "%d-%d-%d %d:%d:%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6) {
    throw py::value_error("a card's time \"" + t + "\" is not YYYY-MM-DD HH:MM:SS");
  }
  // The year is counted from March, which puts the leap day at its end: January and February
  // belong to the year before. For 2024-03-01 y stays 2024, for 2024-02-29 it becomes 2023.
  const int64_t y = v[0] - (v[1] <= 2 ? 1 : 0);
  // Division in C++ truncates toward zero, so a negative year is shifted by 399 first to round
  // down: y = -1 gives era -1, not 0, and yoe then stays within 0..399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Day of the March-based year, from 0. The factor 153/5 spreads the 30 and 31 day months: 1
  // March gives (0 + 2) / 5 + 1 - 1 = 0, and 1 January, month 10 of that year, gives 1532 / 5 =
  // 306.
  const int64_t doy = (153 * (v[1] + (v[1] > 2 ? -3 : 9)) + 2) / 5 + v[2] - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days, and 719468 moves day 0 to 1970-01-01. For 2024-03-01
  // 00:00:00, era 5 and doe 8766 give 730485 + 8766 - 719468 = 19783 days, or 1709251200 s.
  return (era * 146097 + doe - 719468) * 86400 + v[3] * 3600 + v[4] * 60 + v[5];
}

// EventTimeText puts a 'T' at index 10, after the ten characters of the date. Replacing it with a
// space gives the form SecondsOf reads, so times in the dicts look like the cards' own.
std::string TableTime(int64_t s) {
  std::string t = EventTimeText(s);
  t[10] = ' ';
  return t;
}

// now: None (the newest card's time), a text or a datetime.
int64_t NowOf(py::handle now, const std::vector<AdviceCard>& cards) {
  // With no time given, the result depends on the cards alone, not on the machine's clock, and the
  // newest card has age 0. An empty list gives 0.
  if (now.is_none()) {
    int64_t newest = 0;
    for (const AdviceCard& c : cards) newest = std::max(newest, c.time_s);
    return newest;
  }
  if (py::isinstance<py::str>(now)) {
    // The text goes through the library's time rule first, and SecondsOf reads what that returns.
    // A text the rule refuses raises through Raise with "now: " before the library's message.
    Result<std::string> t = ParseCardTime(now.cast<std::string>(), TimeForm::kFromStart);
    if (!t.ok()) Raise(Status::InvalidArgument("now: " + t.status().message()));
    return SecondsOf(*t);
  }
  const py::module_ datetime = py::module_::import("datetime");
  if (py::isinstance(now, datetime.attr("datetime"))) {
    // Only the date and time fields are formatted; a time zone on the datetime is not applied. The
    // cards' times carry no zone either, so both sides are compared as plain wall-clock readings.
    return SecondsOf(now.attr("strftime")("%Y-%m-%d %H:%M:%S").cast<std::string>());
  }
  // A plain datetime.date ends here too, because it is not an instance of datetime.datetime.
  throw py::value_error("now must be None, a text or a datetime");
}

// The cards: (Card, PumpCard or None) pairs as read_cards(pump_cards=True)
// gives them, or Cards alone (not analysed).
std::vector<AdviceCard> CardsOf(py::handle cards, std::string* well) {
  // The list keeps the caller's order, with one entry per item. The first bad item raises with its
  // index, so the caller gets a complete list or an exception.
  std::vector<AdviceCard> out;
  size_t i = 0;
  for (py::handle item : cards) {
    // These handles own no reference. The item stays alive through its pass of the loop, and None
    // outlives them all, so neither handle may be kept beyond the pass.
    py::handle card = item, pump = py::none();
    if (py::isinstance<py::tuple>(item)) {
      const py::tuple t = py::reinterpret_borrow<py::tuple>(item);
      if (t.size() != 2) throw py::value_error("cards[" + std::to_string(i) + "] is not a (Card, PumpCard) pair");
      card = t[0], pump = t[1];
    }
    if (!py::isinstance<Card>(card)) {
      throw py::value_error("cards[" + std::to_string(i) + "] is not a Card or a (Card, PumpCard) pair");
    }
    const Card& c = card.cast<const Card&>();
    // SecondsOf would refuse an empty time as well, but this message names the card's index, which
    // helps in a long list.
    if (c.time.empty()) throw py::value_error("cards[" + std::to_string(i) + "] has no time");
    // The first card with a name supplies it, and later cards do not replace it. Events passes a
    // name the caller may already have filled, which then wins; Advise passes null because it
    // needs no name.
    if (well && well->empty()) *well = c.well;
    AdviceCard a;
    a.time_s = SecondsOf(c.time);
    // A rate of 0 is what a Card built without spm holds, so it is taken as not given and the
    // entry keeps its default.
    if (c.figure->chongci > 0) a.strokes_per_minute = c.figure->chongci;
    // A card without its PumpCard still joins the list with its time and rate; the fields set
    // below then keep AdviceCard's defaults.
    if (!pump.is_none()) {
      const PumpCardResult& p = pump.cast<const PumpCardResult&>();
      a.analysed = true;
      a.condition = p.condition;
      a.confidence = p.confidence;
      a.fillage = p.fillage;
      a.displacement_m3_per_day = p.displacement_m3_per_day;
      a.gross_stroke_m = p.gross_stroke_m;
      a.fluid_load_n = p.fluid_load_n;
      a.pump = p.points;
    }
    out.push_back(std::move(a));
    ++i;
  }
  return out;
}

// Hours become whole seconds, cut toward zero: 24.0 gives 86400 and 0.5 gives 1800, but 0.0001 h
// is 0.36 s and gives 0, a window SummarizeWellCondition refuses. now_s is not set here: Advise
// puts it in AdviceOptions, Events in the condition options.
WellConditionOptions ConditionOptions(double window_h, double silence_h, double min_confidence) {
  WellConditionOptions o;
  o.window_s = static_cast<int64_t>(window_h * 3600);
  o.silence_s = static_cast<int64_t>(silence_h * 3600);
  o.min_confidence = min_confidence;
  return o;
}

// Both the figures property and AdviceDict build their entries here, so the two show the same
// keys.
py::dict FigureDict(const AdviceFigure& f) {
  py::dict d;
  d["name"] = f.name;
  d["value"] = f.value;
  d["unit"] = f.unit;
  d["basis"] = std::string(AdviceBasisName(f.basis));
  return d;
}

py::dict AdviceDict(const Advice& a) {
  py::dict d;
  d["kind"] = std::string(AdviceKindName(a.kind));
  d["urgency"] = std::string(AdviceUrgencyName(a.urgency));
  d["action"] = a.action;
  d["reason"] = a.reason;
  py::list figures;
  for (const AdviceFigure& f : a.figures) figures.append(FigureDict(f));
  d["figures"] = figures;
  d["measures"] = a.measures;
  d["condition"] = std::string(PumpConditionName(a.condition));
  // A since_s of 0 means there is no time to tell and becomes None, as 0 would otherwise read as a
  // moment in 1970. Both branches are wrapped in py::object because the conditional operator needs
  // one common type.
  d["since"] = a.since_s ? py::object(py::str(TableTime(a.since_s))) : py::object(py::none());
  return d;
}

py::dict EventDict(const WellEvent& e) {
  py::dict d;
  d["id"] = e.id;
  d["well"] = e.well;
  d["kind"] = e.kind;
  d["time"] = TableTime(e.time_s);
  d["card"] = TableTime(e.card_s);
  d["from"] = std::string(PumpConditionName(e.from));
  d["to"] = std::string(PumpConditionName(e.to));
  d["urgency"] = std::string(AdviceUrgencyName(e.urgency));
  d["text"] = e.text;
  // The key exists only for "no_data" events, so a reader must look at kind first or allow for its
  // absence.
  if (e.kind == "no_data") d["silence_allowed_s"] = e.silence_s;
  return d;
}

// The cards must be converted before the time is, because a now of None is read from the converted
// list. Without a well, a default AdviceWell is passed on.
WellAdvice Advise(py::handle cards, py::handle well, py::handle now, double target_fillage,
                  double window_h, double silence_h, double min_confidence,
                  double controller_run_min, double spacing_margin) {
  const std::vector<AdviceCard> list = CardsOf(cards, nullptr);
  const AdviceWell w = well.is_none() ? AdviceWell{} : AdviceWellOf(WellOf(well));
  AdviceOptions o;
  o.now_s = NowOf(now, list);
  o.condition = ConditionOptions(window_h, silence_h, min_confidence);
  o.target_fillage = target_fillage;
  o.controller_run_min = controller_run_min;
  o.spacing_margin_m = spacing_margin;
  // A failed Result leaves as a Python exception through Unwrap, so option errors found by the
  // library surface at this point.
  return Unwrap(AdviseWell(list, w, o));
}

std::vector<WellEvent> Events(py::handle cards, py::handle well, py::handle now, py::handle since,
                              double window_h, double silence_h, double min_confidence,
                              int confirm_cards) {
  // The caller's name has to be in place before CardsOf runs, since CardsOf fills it only while it
  // is empty. An empty text for well therefore also falls back to the cards' name.
  std::string name;
  if (!well.is_none()) {
    if (!py::isinstance<py::str>(well)) throw py::value_error("well must be a text");
    name = well.cast<std::string>();
  }
  const std::vector<AdviceCard> list = CardsOf(cards, &name);
  std::vector<WellCardCondition> calls;
  // Events need only time, condition and confidence; fillage stays at its default of -1, not
  // known.
  for (const AdviceCard& c : list) calls.push_back({c.time_s, c.condition, c.confidence});
  WellEventOptions o;
  o.condition = ConditionOptions(window_h, silence_h, min_confidence);
  o.condition.now_s = NowOf(now, list);
  // The bound is read by the same rules as now. Left at None, from_s keeps INT64_MIN and no event
  // is cut off.
  if (!since.is_none()) o.from_s = NowOf(since, list);
  if (confirm_cards < 1) throw py::value_error("confirm_cards must be 1 or more");
  o.confirm_cards = confirm_cards;
  return Unwrap(WellEvents(name, calls, o));
}

}  // namespace

// The vectors reach Python through pybind11/stl.h, which builds a new list at each read, so
// appending to advice or measures does not change the C++ object.
void BindAdvice(py::module_& m) {
  py::class_<Advice>(m, "Advice", "One piece of advice: what to do, how soon, why in numbers.")
      .def_property_readonly("kind", [](const Advice& a) { return std::string(AdviceKindName(a.kind)); },
                             "\"pumping_off\", \"gas_interference\", \"tagging\", \"pump_change\", "
                             "\"stop_and_inspect\", \"no_data\", \"rod_loading\", ..., \"nothing_to_do\".")
      .def_property_readonly("urgency", [](const Advice& a) { return std::string(AdviceUrgencyName(a.urgency)); },
                             "\"now\", \"today\", \"this_week\", \"watch\" or \"none\".")
      .def_readonly("action", &Advice::action, "What to do, one line.")
      .def_readonly("reason", &Advice::reason, "Why, in numbers: the formula with its values.")
      .def_readonly("measures", &Advice::measures, "Ranked choices (gas measures), each \"what: why\".")
      .def_property_readonly(
          "figures",
          [](const Advice& a) {
            py::list l;
            for (const AdviceFigure& f : a.figures) l.append(FigureDict(f));
            return l;
          },
          "The numbers: dicts of name, value, unit and basis (\"measured\", \"assumed\", \"setting\").")
      .def("to_dict", &AdviceDict, "kind, urgency, action, reason, figures, measures, condition, since.")
      .def("__repr__", [](const Advice& a) {
        return "Advice(" + std::string(AdviceKindName(a.kind)) + ", " +
               std::string(AdviceUrgencyName(a.urgency)) + ": " + a.action + ")";
      });
  py::class_<WellAdvice>(m, "WellAdvice", "A well's advice over its recent cards, most urgent first.")
      .def_readonly("advice", &WellAdvice::advice)
      .def_property_readonly("urgency", [](const WellAdvice& w) { return std::string(AdviceUrgencyName(w.urgency)); })
      .def_property_readonly("status", [](const WellAdvice& w) { return std::string(PumpConditionName(w.status.leading)); },
                             "The leading condition of the period's confident calls.")
      .def_property_readonly("no_data", [](const WellAdvice& w) { return w.status.no_data; })
      .def_readonly("fillage", &WellAdvice::fillage, "Median fillage of the period's analysed cards.")
      .def_readonly("fillage_trend_per_day", &WellAdvice::fillage_trend_per_day)
      .def("to_dict",
           [](const WellAdvice& w) {
             py::dict d;
             d["urgency"] = std::string(AdviceUrgencyName(w.urgency));
             d["status"] = std::string(PumpConditionName(w.status.leading));
             d["no_data"] = w.status.no_data;
             d["fillage"] = w.fillage;
             d["fillage_trend_per_day"] = w.fillage_trend_per_day;
             py::list l;
             for (const Advice& a : w.advice) l.append(AdviceDict(a));
             d["advice"] = l;
             return d;
           })
      .def("__repr__", [](const WellAdvice& w) {
        return "WellAdvice(" + std::string(AdviceUrgencyName(w.urgency)) + ", " +
               std::to_string(w.advice.size()) + " pieces)";
      });
  py::class_<WellEvent>(m, "Event", "An event derived from a well's cards; its id is stable.")
      .def_readonly("id", &WellEvent::id, "\"<well>/<card time>/<kind>\".")
      .def_readonly("well", &WellEvent::well)
      .def_readonly("kind", &WellEvent::kind,
                    "\"pumping_off\", \"rod_part\", \"gas_lock\", \"condition\" or \"no_data\".")
      .def_readonly("text", &WellEvent::text)
      .def_property_readonly("time", [](const WellEvent& e) { return TableTime(e.time_s); })
      .def_property_readonly("card", [](const WellEvent& e) { return TableTime(e.card_s); })
      .def("to_dict", &EventDict, "The record `tervolin watch` gives, as a dict.")
      .def("__repr__", [](const WellEvent& e) { return "Event(" + e.id + ")"; });

  // Everything after well must be passed by keyword. The defaults for window_h, silence_h and
  // min_confidence repeat those of WellConditionOptions (24 h, 3 h, 0.5); change both places
  // together.
  m.def("advise", &Advise, py::arg("cards"), py::arg("well") = py::none(), py::kw_only(),
        py::arg("now") = py::none(), py::arg("target_fillage") = 0.85, py::arg("window_h") = 24.0,
        py::arg("silence_h") = 3.0, py::arg("min_confidence") = 0.5,
        py::arg("controller_run_min") = 120.0, py::arg("spacing_margin") = 0.05,
        "The advice for a well from its cards: (Card, PumpCard) pairs as read_cards(..., "
        "pump_cards=True) gives them (or Cards alone, not analysed), and its Well (or a dict; "
        "None: no rate, plunger or rods beyond the cards'). now: None (the newest card), a text "
        "or a datetime on the cards' clock.");
  // The default of 2 for confirm_cards repeats the one in WellEventOptions, so a Python caller and
  // a C++ caller who set nothing get the same events.
  m.def("events", &Events, py::arg("cards"), py::arg("well") = py::none(), py::kw_only(),
        py::arg("now") = py::none(), py::arg("since") = py::none(), py::arg("window_h") = 24.0,
        py::arg("silence_h") = 3.0, py::arg("min_confidence") = 0.5, py::arg("confirm_cards") = 2,
        "The events of a well's cards (as advise takes them), oldest first: the well's status "
        "at each card over the window before it, an event where it changes, and no_data where "
        "the cards fall silent (a new status once it leads at confirm_cards cards in a row); ids as `tervolin watch` gives them. well: its name (default: "
        "the cards'); since: leave out events before it.");
}

}  // namespace tervolin::python
