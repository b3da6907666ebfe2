// ReadGTP, ReadJinghao and Postion: the well address table's exports.
#include "config/well_addr.h"
#include "interface/library.h"
#include "platform/module_state.h"
#include "tervolin/legacy/exports.h"

int Postion = 0;

void ReadGTP(void) {
  tervolin::ModuleStateGuard guard;
  try {
    const int count = tervolin::LoadGtCfg(tervolin::Lib().wells);
    if (count >= 0) Postion = count;
  } catch (...) {
    // Out of memory while reading: Postion keeps its count.
  }
}

CString ReadJinghao(unsigned short address) {
  tervolin::ModuleStateGuard guard;
  try {
    return tervolin::LookupWellName(tervolin::Lib().wells, Postion, address);
  } catch (...) {
    return CString(" ");  // as for an unknown address; one byte needs no allocation
  }
}
