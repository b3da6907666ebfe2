// The extension module tervolin._tervolin: Tervolin's card decoding,
// analysis, pump cards and stored cards on numpy arrays.
#include <pybind11/pybind11.h>

#include "bind.h"
#include "tervolin/version.h"

namespace tervolin::python {
namespace {

// The module's DatabaseError type, made once when it is imported.
PyObject* database_error = nullptr;

}  // namespace

// Throws in every branch, the default included, so callers may count on it not returning. The
// status code picks the Python exception type and the message is passed on as it is.
void Raise(const Status& status) {
  switch (status.code()) {
    case ErrorCode::kInvalidArgument:
      throw py::value_error(status.message());
    case ErrorCode::kNotFound:
      // error_already_set takes over the pending Python error, so PyErr_SetString has to come
      // first.
      PyErr_SetString(PyExc_FileNotFoundError, status.message().c_str());
      throw py::error_already_set();
    case ErrorCode::kIo:
      PyErr_SetString(PyExc_OSError, status.message().c_str());
      throw py::error_already_set();
    case ErrorCode::kDatabase:
    case ErrorCode::kBusy:
    case ErrorCode::kUnavailable:
    case ErrorCode::kAlreadyExists:
      PyErr_SetString(database_error, status.message().c_str());
      throw py::error_already_set();
    default:
      throw std::runtime_error(status.message());
  }
}

// DatabaseError derives from RuntimeError, so a handler for RuntimeError catches it as well as the
// default case of Raise. The static object keeps the type alive; database_error only borrows its
// pointer.
void MakeDatabaseError(py::module_& m) {
  static py::exception<std::runtime_error> type(m, "DatabaseError", PyExc_RuntimeError);
  type.doc() =
      "The database could not be reached, refused a read or holds a row that cannot be read.";
  database_error = type.ptr();
}

}  // namespace tervolin::python

PYBIND11_MODULE(_tervolin, m) {
  namespace tp = tervolin::python;
  m.doc() =
      "Dynamometer cards of sucker-rod pumping wells: decoding, analysis, pump cards and stored "
      "cards, on numpy arrays.";
  m.attr("__version__") = tervolin::LibraryVersion();
  // Made before the bindings, because until then Raise has only a null type for database errors.
  tp::MakeDatabaseError(m);
  tp::BindCards(m);
  tp::BindWells(m);
  tp::BindAnalysis(m);
  tp::BindStored(m);
  tp::BindPump(m);
  tp::BindCardsIo(m);
  tp::BindLoading(m);
  tp::BindAdvice(m);
  tp::BindFleet(m);
}
