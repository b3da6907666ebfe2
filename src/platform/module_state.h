// The module-state bracket the exports that work on the library's state
// run in (not the two host-statement reads, nor the release exports and
// SetMessageBoxHandler): while it is open, the library's own module state
// is the current one on this thread; closing restores whatever was current
// before.
#ifndef TERVOLIN_PLATFORM_MODULE_STATE_H_
#define TERVOLIN_PLATFORM_MODULE_STATE_H_

namespace tervolin {

struct ModuleState {
  const char* name;  // for diagnostics only
};

// The library's own state, and the one current on this thread (null when
// no bracket is open: the caller's).
ModuleState* LibraryModuleState();
ModuleState* CurrentModuleState();

class ModuleStateGuard {
 public:
  ModuleStateGuard();
  ~ModuleStateGuard();
  ModuleStateGuard(const ModuleStateGuard&) = delete;
  ModuleStateGuard& operator=(const ModuleStateGuard&) = delete;

 private:
  ModuleState* previous_;
};

}  // namespace tervolin

#endif  // TERVOLIN_PLATFORM_MODULE_STATE_H_
