// numpy in and out: any one-dimensional sequence of real numbers (an array
// of any integer or floating dtype, strided or not, or a list) read as
// doubles, and float32 views of a card's points.
#ifndef TERVOLIN_PYTHON_ARRAYS_H_
#define TERVOLIN_PYTHON_ARRAYS_H_

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <vector>

namespace tervolin::python {

namespace py = pybind11;

// The values of obj. ValueError naming `name` when obj is not a
// one-dimensional sequence of real numbers (booleans, complex numbers and
// texts are refused). A float64 array of the machine's byte order is read
// in place, whatever its strides; other dtypes and byte orders are
// converted once.
std::vector<double> Numbers(py::handle obj, const char* name);

// Numbers, each of which must be finite.
std::vector<double> FiniteNumbers(py::handle obj, const char* name);

// FiniteNumbers that a 32-bit float holds (none beyond 3.4e38).
std::vector<double> FloatNumbers(py::handle obj, const char* name);

// A read-only float32 view of count values `stride` bytes apart from
// first, kept alive by owner.
py::array_t<float> FloatView(const float* first, py::ssize_t count, py::ssize_t stride,
                             py::handle owner);

// A new float64 array of values.
py::array_t<double> DoubleArray(const std::vector<double>& values);

}  // namespace tervolin::python

#endif  // TERVOLIN_PYTHON_ARRAYS_H_
