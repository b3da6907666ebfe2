// read_cards: the cards stored in table Figure, read through a
// tervolin::Database of the call's own (ReadStoredCards).
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <vector>

#include "bind.h"
#include "card.h"
#include "tervolin/card_rules.h"
#include "tervolin/pump_card.h"
#include "tervolin/stored_cards.h"

namespace tervolin::python {

// A bound given as text, datetime.datetime or datetime.date, checked by
// the library's one time rule (so a text the command refuses is refused
// here too) and named by the keyword it came with.
std::optional<std::string> TimeText(py::handle value, const char* name, TimeForm form) {
  if (value.is_none()) return std::nullopt;
  std::string text;
  const py::module_ datetime = py::module_::import("datetime");
  if (py::isinstance<py::str>(value)) {
    text = value.cast<std::string>();
  } else if (py::isinstance(value, datetime.attr("datetime"))) {
    text = value.attr("strftime")("%Y-%m-%d %H:%M:%S").cast<std::string>();
  } else if (py::isinstance(value, datetime.attr("date"))) {
    text = value.attr("strftime")("%Y-%m-%d").cast<std::string>();
  } else {
    throw py::value_error(std::string(name) + " must be a text, a datetime or a date");
  }
  Result<std::string> time = ParseCardTime(text, form);
  if (!time.ok())
    Raise(Status::InvalidArgument(std::string(name) + ": " + time.status().message()));
  return std::move(*time);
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

namespace {

py::list ReadCards(py::handle where, py::handle well, py::handle start, py::handle end,
                   bool pump_cards) {
  const std::string connection = ConnectionText(where);
  CardFilter filter;
  if (!well.is_none()) {
    if (!py::isinstance<py::str>(well)) throw py::value_error("well must be a text");
    filter.well = well.cast<std::string>();
  }
  filter.from = TimeText(start, "start", TimeForm::kFromStart);
  filter.to = TimeText(end, "end", TimeForm::kToEnd);
  filter.pump_cards = pump_cards;  // each card's PumpCard row, by the same read
  Result<std::vector<StoredFigure>> read = Status::Internal("not read");
  {
    py::gil_scoped_release unlocked;
    read = ReadStoredCards(connection, filter);
  }
  std::vector<StoredFigure> stored = Unwrap(std::move(read));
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
    // The pump card stored with the card, or None (none stored, or a row
    // that does not make one).
    py::object p = py::none();
    if (s.pump_card) {
      Result<PumpCardResult> pump = PumpCardFromRow(*s.pump_card);
      if (pump.ok()) p = py::cast(std::move(*pump));
    }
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
        "texts \"yyyy-mm-dd hh:mm:ss\" (or \"yyyy-mm-dd hh:mm\") or \"yyyy-mm-dd\" of a real "
        "moment in 2000..2099, datetimes or dates. Every value "
        "reaches the database as a bound parameter. Raises ValueError for bad values, "
        "FileNotFoundError for a folder without Setting.ini, tervolin.DatabaseError when the "
        "database cannot be read. With pump_cards=True each item is a pair (Card, PumpCard or "
        "None): the pump card stored with it (table PumpCard: figures, condition and points to "
        "the stored resolution; features zero).");
}

}  // namespace tervolin::python
