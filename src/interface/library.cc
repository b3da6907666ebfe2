// The one Library object.
#include "interface/library.h"

#include "interface/legacy_reporter.h"
#include "tervolin/legacy/exports.h"

namespace tervolin {
namespace {

// Holds the state the exports share, ties its analysis and storage to the same reporter, and lets
// tests clear it in place, Postion included.
Library g_library;

}  // namespace

Library::Library() : analysis(&LegacyReporter()) { storage.set_reporter(&LegacyReporter()); }

Library& Lib() { return g_library; }

void ResetLibraryForTesting() {
  for (WellAddrEntry& entry : g_library.wells.entries) entry = WellAddrEntry();
  Postion = 0;
  g_library.storage.Reset();
  g_library.analysis.Reset();
}

}  // namespace tervolin
