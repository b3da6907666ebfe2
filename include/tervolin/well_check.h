// Whether a well's parameters describe a well that can exist: each value
// finite, in the range real wells have, and not zero where the analysis
// needs it. A value that would be in range in another unit is named with
// that unit ("a plunger of 0.0381 mm: is it in m?"). Reentrant; no state.
// The legacy exports do not call these: they analyse whatever JingCS holds.
#ifndef TERVOLIN_WELL_CHECK_H_
#define TERVOLIN_WELL_CHECK_H_

#include <string_view>

#include "tervolin/legacy/jing_param.h"
#include "tervolin/status.h"
#include "tervolin/visibility.h"

namespace tervolin {

// The unit a value is given in: the record's (JingParam: m, Pa, kg/m3) or
// table JingCS's (mm for Dp, Dn and Gzj1..3, MPa for Pwh, millionths for
// U1 and Ug; the others as the record).
enum class WellUnits { kRecord, kTable };

// One field of JingParam by its name ("gjs", "Dp", ... "sl"), value in
// `units`. kInvalidArgument, naming the field, its meaning, the range and
// the likely unit, for a value that is not finite, beyond a 32-bit float,
// negative, out of range, or zero where the analysis needs a value (gjs,
// Dp, Dn, Lp, Pwh, Yymd, H, Gcd1, Gzj1). Zero passes for the others (not
// given); an unknown name is refused.
TERVOLIN_EXPORT Status CheckWellField(std::string_view name, double value,
                                      WellUnits units = WellUnits::kRecord);

// Every field of the record (holding its numbers in `units`: with kTable,
// Dp = 56 is 56 mm), and what only the whole tells: each rod
// section up to gjs has a length and a diameter (those beyond are not
// read by the analysis), water needs its density, and the rod string
// reaches the pump (its length within 20 % of Lp). n and sl may be 0 (the
// card brings them). The first problem found is the message.
TERVOLIN_EXPORT Status CheckWellPlausible(const JingParam& well,
                                          WellUnits units = WellUnits::kRecord);

// A card's stroke length (m) and rate (strokes per minute): both above 0
// and within what a pumping unit does. The message says which is wrong.
TERVOLIN_EXPORT Status CheckStroke(double stroke_m, double rate_per_min);

}  // namespace tervolin

#endif  // TERVOLIN_WELL_CHECK_H_
