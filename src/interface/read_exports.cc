// The two exports that run a host statement. They stay outside the
// module-state bracket, as the host expects of them.
#include "interface/library.h"
#include "tervolin/legacy/exports.h"

GTDLY* ReadDataBase(CString statement) {
  try {
    return tervolin::Lib().storage.ReadPackets(statement);
  } catch (...) {
    return nullptr;  // out of memory: no packets, none leaked
  }
}

FigureS* ReadDataBaseF(CString statement) {
  try {
    return tervolin::Lib().storage.ReadFigures(statement);
  } catch (...) {
    return nullptr;
  }
}
