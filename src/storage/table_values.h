// The values the card stores bind to their inserts, in column order.
#ifndef TERVOLIN_STORAGE_TABLE_VALUES_H_
#define TERVOLIN_STORAGE_TABLE_VALUES_H_

#include <vector>

#include "tervolin/cstring.h"
#include "tervolin/records.h"

namespace tervolin {

// "%.2f" of the float widened to double.
CString FormatNumber(float value);

// ID, RQ, MaxF, MinF, MaxW, MinW, PointCount, chongcheng, chongci, llcl, cl, p.
// points, when given, is the card's text already made (EncodeCard).
std::vector<CString> FigureInsertValues(const Figure& card, const CString* points = nullptr);

// 井号, 测试时间, 冲程, 冲次, 示功图数据.
std::vector<CString> CurveInsertValues(const Figure& card, const CString* points = nullptr);

// Whether the card's measured values are all finite numbers: loads and
// positions of its points, the load and position ranges, stroke and rate.
bool CardMeasuresFinite(const Figure& card);

// Whether every number a store would write is finite (the measures, llcl
// and cl): no table ever holds "nan" or "inf".
bool CardWritable(const Figure& card);

}  // namespace tervolin

#endif  // TERVOLIN_STORAGE_TABLE_VALUES_H_
