// ZipdataCode: the decoder's export.
#include "decode/zipdata_code.h"
#include "platform/module_state.h"
#include "tervolin/exports.h"

Figure* ZipdataCode(unsigned short* const words, int count) {
  tervolin::ModuleStateGuard guard;
  try {
    return tervolin::DecodeZipdata(words, count).release();
  } catch (...) {
    return nullptr;  // out of memory: no card
  }
}
