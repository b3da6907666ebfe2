// The boundary of the plain C++ functions: a call into a unit below that
// returns a Status or Result lets only the allocator's exception out;
// anything else thrown becomes kInternal "the <what> failed unexpectedly".
#ifndef TERVOLIN_INTERFACE_GUARDED_H_
#define TERVOLIN_INTERFACE_GUARDED_H_

#include <new>
#include <string>

#include "tervolin/status.h"

namespace tervolin {

template <typename F>
auto Guarded(const char* what, F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    return Status::Internal(std::string("the ") + what + " failed unexpectedly");
  }
}

}  // namespace tervolin

#endif  // TERVOLIN_INTERFACE_GUARDED_H_
