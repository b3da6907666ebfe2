// The pump card's input as the Python keywords give it, for the calls
// beside pump_card that need one (loading).
#ifndef TERVOLIN_PYTHON_PUMP_INPUT_H_
#define TERVOLIN_PYTHON_PUMP_INPUT_H_

#include <pybind11/pybind11.h>

#include "tervolin/pump_card.h"

namespace tervolin::python {

namespace py = pybind11;

// The input of one card (time None: equal steps over 60 / spm s); raises
// ValueError as pump_card does.
PumpCardInput PumpInputOf(py::handle time, py::handle position, py::handle load, py::object rods,
                          double pump_depth, double plunger, double spm, double fluid_density,
                          double wellhead_pressure, double damping, int harmonics,
                          bool rods_assumed, bool pump_assumed);

// ComputePumpCard with the GIL released; raises with the Python names.
PumpCardResult ComputePumpCardNamed(const PumpCardInput& in);

}  // namespace tervolin::python

#endif  // TERVOLIN_PYTHON_PUMP_INPUT_H_
