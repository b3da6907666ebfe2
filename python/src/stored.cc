// read_cards: the cards stored in table Figure (tervolin::ReadStoredCards).
#include <pybind11/stl.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bind.h"
#include "card.h"
#include "cards_io.h"
#include "tervolin/stored_cards.h"

namespace tervolin::python {
namespace {

// A bound given as text, datetime.datetime or datetime.date.
std::optional<std::string> TimeText(py::handle value, const char* name) {
  if (value.is_none()) return std::nullopt;
  if (py::isinstance<py::str>(value)) return value.cast<std::string>();
  const py::module_ datetime = py::module_::import("datetime");
  if (py::isinstance(value, datetime.attr("datetime"))) {
    return value.attr("strftime")("%Y-%m-%d %H:%M:%S").cast<std::string>();
  }
  if (py::isinstance(value, datetime.attr("date"))) {
    return value.attr("strftime")("%Y-%m-%d").cast<std::string>();
  }
  throw py::value_error(std::string(name) + " must be a text, a datetime or a date");
}

// A folder (a path, or a text naming a folder) or a connection text.
std::string ConnectionText(py::handle where) {
  const py::module_ os = py::module_::import("os");
  if (!py::isinstance<py::str>(where) && !py::hasattr(where, "__fspath__")) {
    throw py::value_error("connection_or_folder must be a folder or a connection text");
  }
  const py::object path = os.attr("fspath")(where);
  if (!py::isinstance<py::str>(path)) {
    throw py::value_error("connection_or_folder must be a folder or a connection text");
  }
  const std::string text = path.cast<std::string>();
  if (os.attr("path").attr("isdir")(path).cast<bool>()) return Unwrap(FolderConnectionText(text));
  if (!py::isinstance<py::str>(where)) {
    Raise(Status::NotFound("no folder " + text));
  }
  return text;
}

py::list ReadCards(py::handle where, py::handle well, py::handle start, py::handle end,
                   bool pump_cards) {
  const std::string connection = ConnectionText(where);
  StoredFigureFilter filter;
  if (!well.is_none()) {
    if (!py::isinstance<py::str>(well)) throw py::value_error("well must be a text");
    filter.well = well.cast<std::string>();
  }
  filter.start = TimeText(start, "start");
  filter.end = TimeText(end, "end");
  Result<std::vector<StoredFigure>> read = Status::Internal("not read");
  {
    py::gil_scoped_release unlocked;
    read = ReadStoredCards(connection, filter);
  }
  std::vector<StoredFigure> stored = Unwrap(std::move(read));
  std::map<std::pair<std::string, std::string>, PumpCardResult> pumps;
  if (pump_cards) pumps = Unwrap(StoredPumpCards(connection, filter.well.value_or("")));
  py::list cards;
  for (StoredFigure& s : stored) {
    Card c;
    *c.figure = s.card;
    c.well = std::move(s.well);
    c.time = std::move(s.time);
    if (!pump_cards) {
      cards.append(py::cast(std::move(c)));
      continue;
    }
    // The pump card stored with the card, or None.
    auto pump = pumps.find({c.well, c.time.substr(0, 19)});
    py::object p = pump == pumps.end() ? py::none() : py::cast(pump->second);
    cards.append(py::make_tuple(py::cast(std::move(c)), p));
  }
  return cards;
}

}  // namespace

void BindStored(py::module_& m) {
  m.def("read_cards", &ReadCards, py::arg("connection_or_folder"), py::arg("well") = py::none(),
        py::arg("start") = py::none(), py::arg("end") = py::none(), py::kw_only(),
        py::arg("pump_cards") = false,
        "The cards stored in table Figure, ordered by well and time, as Cards with their well, "
        "time and stored analysis. connection_or_folder is a folder whose Setting.ini names the "
        "database (pDb; a relative SQLite file is taken against the folder) or a connection text "
        "of that form. well selects one well by its exact name; start and end (inclusive) are "
        "texts \"yyyy-mm-dd hh:mm:ss\" or \"yyyy-mm-dd\", datetimes or dates. Every value "
        "reaches the database as a bound parameter. Raises ValueError for bad values, "
        "FileNotFoundError for a folder without Setting.ini, tervolin.DatabaseError when the "
        "database cannot be read. With pump_cards=True each item is a pair (Card, PumpCard or "
        "None): the pump card stored with it (table PumpCard: figures, condition and points to "
        "the stored resolution; features zero).");
}

}  // namespace tervolin::python
