// The exception boundary of the C++ API (the functions of namespace
// tervolin declared in include/tervolin/, not the host's exports), with its
// one rule:
//
// - A function that returns a Status or a Result reports every failure in
//   it, none as an exception: running out of memory is kInternal "out of
//   memory", anything else thrown below is kInternal "the <what> failed
//   unexpectedly". Its callers (a viewer's worker, an ingest's store
//   thread, a Python call) then have one channel to look at, and a request
//   too large for memory is an answer, not the end of the process.
// - A function that returns a plain value (a name, a number, a row) has no
//   error to give; it can fail only by running out of memory, and then
//   throws std::bad_alloc. It needs no boundary.
//
// The host's exports keep their own promise (tervolin/legacy/exports.h).
//
// A function defined behind the boundary ends in `catch (...)` with
// CaughtStatus (a function-try-block keeps its body as it is):
//
//   Result<Loading> ComputeLoading(...) try {
//     ...
//   } catch (...) {
//     return CaughtStatus("loading");
//   }
//
// or hands its work to Guarded("loading", [&] { ... }).
#ifndef TERVOLIN_PLATFORM_GUARDED_H_
#define TERVOLIN_PLATFORM_GUARDED_H_

#include <new>
#include <string>

#include "tervolin/status.h"

namespace tervolin {

// The Status of the exception being handled; call it only inside a catch.
inline Status CaughtStatus(const char* what) {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return Status::Internal("out of memory");
  } catch (...) {
    return Status::Internal(std::string("the ") + what + " failed unexpectedly");
  }
}

template <typename F>
auto Guarded(const char* what, F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (...) {
    return CaughtStatus(what);
  }
}

}  // namespace tervolin

#endif  // TERVOLIN_PLATFORM_GUARDED_H_
