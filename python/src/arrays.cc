// Numbers, FiniteNumbers, FloatNumbers, FloatView, DoubleArray.
#include "arrays.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

namespace tervolin::python {

// Reads Python sequences into vectors of doubles and hands library numbers back as numpy arrays.
// The readers build on one another: FloatNumbers calls FiniteNumbers, which calls Numbers, so each
// adds one check and all name the argument in their errors. What comes in is copied into a vector;
// on the way out DoubleArray copies too, while FloatView lends its owner's memory.
std::vector<double> Numbers(py::handle obj, const char* name) {
  // The common case read straight from the array's memory: native float64,
  // 1-D. An array of the other byte order is converted below.
  if (py::isinstance<py::array_t<double>>(obj)) {
    const auto given = py::reinterpret_borrow<py::array>(obj);
    if (given.ndim() == 1) {
      const auto* base = static_cast<const char*>(given.data());
      const py::ssize_t stride = given.strides(0);
      const auto n = static_cast<size_t>(given.shape(0));
      // Adjacent values go over in one copy. Any other stride, such as 16 for a[::2] or -8 for a
      // reversed array, is walked in the loop below.
      if (stride == sizeof(double)) {
        const auto* first = reinterpret_cast<const double*>(base);
        return std::vector<double>(first, first + n);
      }
      std::vector<double> out(n);
      for (size_t i = 0; i < n; ++i) {
        // The index is made signed before the multiplication, so a negative stride steps back from
        // base. memcpy also copes with doubles that are not aligned, as in a packed record.
        std::memcpy(&out[i], base + static_cast<py::ssize_t>(i) * stride, sizeof(double));
      }
      return out;
    }
  }
  py::array array = py::array::ensure(obj);
  // ensure clears numpy's own error and gives an empty handle, so the caller sees the ValueError
  // raised here.
  if (!array) {
    throw py::value_error(std::string(name) + " must be a one-dimensional sequence of numbers");
  }
  const char kind = array.dtype().kind();
  // An empty list comes as float64; anything else must be integer or floating.
  if (kind != 'i' && kind != 'u' && kind != 'f') {
    throw py::value_error(std::string(name) + " must hold real numbers, not dtype " +
                          std::string(py::str(array.dtype())));
  }
  if (array.ndim() != 1) {
    throw py::value_error(std::string(name) + " must be one-dimensional, not " +
                          std::to_string(array.ndim()) + "-dimensional");
  }
  const auto doubles = py::array_t<double, py::array::forcecast>::ensure(array);
  if (!doubles) throw py::value_error(std::string(name) + " cannot be read as numbers");
  const auto view = doubles.unchecked<1>();
  std::vector<double> out(static_cast<size_t>(view.shape(0)));
  for (py::ssize_t i = 0; i < view.shape(0); ++i) out[static_cast<size_t>(i)] = view(i);
  return out;
}

std::vector<double> FiniteNumbers(py::handle obj, const char* name) {
  std::vector<double> values = Numbers(obj, name);
  for (size_t i = 0; i < values.size(); ++i) {
    if (!std::isfinite(values[i])) {
      throw py::value_error(std::string(name) + "[" + std::to_string(i) + "] is not finite");
    }
  }
  return values;
}

std::vector<double> FloatNumbers(py::handle obj, const char* name) {
  std::vector<double> values = FiniteNumbers(obj, name);
  for (size_t i = 0; i < values.size(); ++i) {
    // Compared while still a double, since casting a value such as 1e39 to float is undefined.
    if (std::fabs(values[i]) > FLT_MAX) {
      throw py::value_error(std::string(name) + "[" + std::to_string(i) +
                            "] lies beyond the range of a 32-bit float");
    }
  }
  return values;
}

py::array_t<float> FloatView(const float* first, py::ssize_t count, py::ssize_t stride,
                             py::handle owner) {
  // With an owner given, numpy borrows the memory and holds a reference to the owner; without one
  // pybind11 would copy the values.
  py::array_t<float> view({count}, {stride}, first, owner);
  // pybind11 marks such a view writable when its owner is not an array itself, so the flag is
  // cleared here.
  py::detail::array_proxy(view.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
  return view;
}

py::array_t<double> DoubleArray(const std::vector<double>& values) {
  py::array_t<double> out(static_cast<py::ssize_t>(values.size()));
  std::copy(values.begin(), values.end(), out.mutable_data());
  return out;
}

}  // namespace tervolin::python
