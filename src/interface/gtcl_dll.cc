// GTCL_DLL: one received card named, completed, analysed and stored.
#include "interface/analysis_entry.h"
#include "interface/library.h"
#include "platform/module_state.h"
#include "tervolin/exports.h"

GTResult GTCL_DLL(GTDLY* packet, Figure* card) {
  tervolin::ModuleStateGuard guard;
  if (packet == nullptr || card == nullptr) return GTResult();
  try {
    tervolin::Library& lib = tervolin::Lib();
    return tervolin::AnalyseAndStore(lib.wells, Postion, lib.analysis, lib.storage, *packet, *card);
  } catch (...) {
    return GTResult();  // out of memory: no result, as for a missing card
  }
}
