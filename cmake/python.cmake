# The Python module's interpreter and pybind11. TERVOLIN_PYTHON is AUTO
# (build it when pybind11, the Python headers and an interpreter with numpy
# are found), ON (they must be) or OFF. The interpreter is
# TERVOLIN_PYTHON_EXECUTABLE when set, else the first python3 on PATH that
# imports numpy, else /usr/bin/python3: a developer's PATH may start with
# another Python (pyenv, a virtual environment) that lacks numpy.
set(TERVOLIN_PYTHON AUTO CACHE STRING "Build the Python module: AUTO, ON or OFF")
set_property(CACHE TERVOLIN_PYTHON PROPERTY STRINGS AUTO ON OFF)
set(TERVOLIN_PYTHON_EXECUTABLE "" CACHE FILEPATH "The Python the module is built for (must import numpy)")

set(TERVOLIN_PYTHON_FOUND OFF)
if(NOT TERVOLIN_PYTHON STREQUAL "OFF")
  set(candidates "${TERVOLIN_PYTHON_EXECUTABLE}")
  if(NOT TERVOLIN_PYTHON_EXECUTABLE)
    string(REPLACE ":" ";" path_dirs "$ENV{PATH}")
    set(candidates "")
    foreach(dir IN LISTS path_dirs)
      if(EXISTS "${dir}/python3")
        list(APPEND candidates "${dir}/python3")
      endif()
    endforeach()
    list(APPEND candidates /usr/bin/python3)
  endif()
  foreach(candidate IN LISTS candidates)
    execute_process(COMMAND "${candidate}" -c "import numpy"
      RESULT_VARIABLE numpy_missing OUTPUT_QUIET ERROR_QUIET)
    if(numpy_missing EQUAL 0)
      set(Python_EXECUTABLE "${candidate}")
      break()
    endif()
  endforeach()
  if(Python_EXECUTABLE)
    find_package(Python 3 COMPONENTS Interpreter Development.Module)
    if(Python_FOUND)
      find_package(pybind11 2.6 CONFIG QUIET)
    endif()
  endif()
  if(Python_FOUND AND pybind11_FOUND)
    set(TERVOLIN_PYTHON_FOUND ON)
    message(STATUS "Python module for ${Python_EXECUTABLE} (pybind11 ${pybind11_VERSION})")
  elseif(TERVOLIN_PYTHON STREQUAL "ON")
    message(FATAL_ERROR "TERVOLIN_PYTHON=ON needs pybind11 (pybind11-dev), the Python headers "
      "(python3-dev) and a Python that imports numpy (python3-numpy); set "
      "TERVOLIN_PYTHON_EXECUTABLE to pick the interpreter")
  else()
    message(STATUS "Python module not built: pybind11, the Python headers or numpy missing")
  endif()
endif()
