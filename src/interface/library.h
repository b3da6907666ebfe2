// The library's process-wide state, in one object. The host ABI keeps
// state between exports (the well table and Postion, the connection and
// its settings, the analysis record); the exports fetch it here and hand
// it down, and nothing below src/interface/ reaches for it.
#ifndef TERVOLIN_INTERFACE_LIBRARY_H_
#define TERVOLIN_INTERFACE_LIBRARY_H_

#include "analysis/gtly.h"
#include "config/well_addr.h"
#include "storage/storage.h"

namespace tervolin {

// Built when the library is loaded and destroyed when it is unloaded. The
// exported Postion (entries of wells in use) lives beside it in
// well_exports.cc, where the host's ABI wants it.
// The analysis and the storage report through the legacy reporter (the
// host's message box and log.txt), which the constructor hands them.
// It has no lock: the exports' rule is one call at a time, from one thread
// (tervolin/legacy/exports.h), and the C++ functions that use it too
// (StoreBatch, LastCardStore, StorePumpCard) keep the same rule.
struct Library {
  Library();

  WellAddrTable wells;
  GTLY analysis;
  Storage storage;
};

Library& Lib();

// Back to the state at load: empty well table, Postion 0, no settings
// read, no pooled connection, analysis record zeroed.
void ResetLibraryForTesting();

}  // namespace tervolin

#endif  // TERVOLIN_INTERFACE_LIBRARY_H_
