/*
 * Keeps a per-thread pointer to the current state that a guard saves and overwrites, so nested
 * guards must close in reverse order of opening.
 */
#include "platform/module_state.h"

namespace tervolin {
namespace {

ModuleState g_library_state{"tervolin"};
thread_local ModuleState* t_current = nullptr;

}  // namespace

ModuleState* LibraryModuleState() { return &g_library_state; }
ModuleState* CurrentModuleState() { return t_current; }

ModuleStateGuard::ModuleStateGuard() : previous_(t_current) { t_current = &g_library_state; }
ModuleStateGuard::~ModuleStateGuard() { t_current = previous_; }

}  // namespace tervolin
