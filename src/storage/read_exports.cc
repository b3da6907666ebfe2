// The two exports that run a host statement. They stay outside the
// module-state bracket, as the host expects of them.
#include "interface/library.h"
#include "tervolin/exports.h"

GTDLY* ReadDataBase(CString statement) {
  return tervolin::Lib().dly_read_table.ReadPackets(statement);
}

FigureS* ReadDataBaseF(CString statement) {
  return tervolin::Lib().figure_table.ReadFigures(statement);
}
