// StorePumpCard over the library's one Storage.
#include "tervolin/pump_card_store.h"

#include <new>

#include "interface/library.h"

namespace tervolin {

Status StorePumpCard(const PumpCardRow& row) {
  try {
    return Lib().storage.SavePumpCard(row);
  } catch (const std::bad_alloc&) {
    return Status::Internal("out of memory");
  }
}

}  // namespace tervolin
