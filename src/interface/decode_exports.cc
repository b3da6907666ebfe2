// ZipdataCode: the decoder's export.
#include <new>

#include "decode/zipdata_code.h"
#include "platform/module_state.h"
#include "tervolin/legacy/exports.h"

Figure* ZipdataCode(unsigned short* const words, int count) {
  tervolin::ModuleStateGuard guard;
  try {
    return tervolin::DecodeZipdata(words, count).release();
  } catch (const std::bad_alloc&) {
    throw;  // the host is promised the allocator's exception, and no card
  } catch (...) {
    return nullptr;
  }
}
