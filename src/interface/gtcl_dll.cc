// GTCL_DLL: one received card named, completed, analysed and stored.
#include <new>

#include "interface/analysis_entry.h"
#include "interface/library.h"
#include "platform/module_state.h"
#include "tervolin/legacy/exports.h"

GTResult GTCL_DLL(GTDLY* packet, Figure* card) {
  tervolin::ModuleStateGuard guard;
  if (packet == nullptr || card == nullptr) return GTResult();
  try {
    tervolin::Library& lib = tervolin::Lib();
    return tervolin::AnalyseAndStore(lib.wells, Postion, lib.analysis, lib.storage, *packet, *card);
  } catch (const std::bad_alloc&) {
    // The host is promised the allocator's exception; the card may already
    // be completed, and when the result node failed nothing is stored.
    throw;
  } catch (...) {
    return GTResult();
  }
}
