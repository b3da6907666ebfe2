// What the parts of the Python module share: each Bind* adds its classes
// and functions to the module; Raise and Unwrap turn the library's Status
// into Python exceptions.
#ifndef TERVOLIN_PYTHON_BIND_H_
#define TERVOLIN_PYTHON_BIND_H_

#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <utility>

#include "tervolin/card_rules.h"
#include "tervolin/status.h"

namespace tervolin::python {

namespace py = pybind11;

void MakeDatabaseError(py::module_& m);
void BindCards(py::module_& m);
void BindWells(py::module_& m);
void BindAnalysis(py::module_& m);
void BindStored(py::module_& m);
void BindPump(py::module_& m);
void BindCardsIo(py::module_& m);
void BindLoading(py::module_& m);
void BindAdvice(py::module_& m);
void BindFleet(py::module_& m);

// A time bound given as text, datetime.datetime or datetime.date, checked
// by the library's one time rule and named in errors by name; None for None.
std::optional<std::string> TimeText(py::handle value, const char* name, TimeForm form);

// A folder (a path, or a text naming a folder: its Setting.ini's pDb) or a
// connection text.
std::string ConnectionText(py::handle where);

// Raises the exception of a failed status: ValueError for bad input,
// FileNotFoundError, OSError, tervolin.DatabaseError, RuntimeError for
// the rest; the message is the library's.
[[noreturn]] void Raise(const Status& status);

template <typename T>
T Unwrap(Result<T> result) {
  if (!result.ok()) Raise(result.status());
  return std::move(result).value();
}

}  // namespace tervolin::python

#endif  // TERVOLIN_PYTHON_BIND_H_
