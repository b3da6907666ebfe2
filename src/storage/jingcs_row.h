// One row of table JingCS read into a well's parameters in SI units, the
// one scaling every reader uses (the analysis reads its wells with it).
#ifndef TERVOLIN_STORAGE_JINGCS_ROW_H_
#define TERVOLIN_STORAGE_JINGCS_ROW_H_

#include "storage/row_source.h"
#include "tervolin/jing_param.h"

namespace tervolin {

// Reads the row's columns into record, each stored before the next is
// read: JingM and RQ must be texts, gjs is its leading integer, the
// numbers are converted to float and then scaled in float (mm to m by
// dividing by 1000, MPa to Pa by multiplying by 1e6, viscosity millionths
// by dividing by 1e6). Raises DbError at the first column that fails,
// keeping what was stored before it.
void ReadJingCsRow(const RowSource& row, JingParam& record);

}  // namespace tervolin

#endif  // TERVOLIN_STORAGE_JINGCS_ROW_H_
