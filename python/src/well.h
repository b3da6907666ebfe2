// The Python Well (JingParam) and its conversion from a dict.
#ifndef TERVOLIN_PYTHON_WELL_H_
#define TERVOLIN_PYTHON_WELL_H_

#include <pybind11/pybind11.h>

#include "tervolin/jing_param.h"

namespace tervolin::python {

// A Well, or a mapping of its field names to values; ValueError for an
// unknown name or a value that is not a number.
JingParam WellOf(pybind11::handle obj);

}  // namespace tervolin::python

#endif  // TERVOLIN_PYTHON_WELL_H_
