// The unit table, and the unit a figure that cannot be right was likely in.
#ifndef TERVOLIN_IMPORT_UNIT_TABLE_H_
#define TERVOLIN_IMPORT_UNIT_TABLE_H_

#include <optional>
#include <string>
#include <string_view>

#include "tervolin/card_import.h"

namespace tervolin::import {

// A name as a unit of either kind, ignoring case; nothing for other text.
std::optional<PositionUnit> PositionUnitOf(std::string_view name);
std::optional<LoadUnit> LoadUnitOf(std::string_view name);

// The position unit in which a stroke written as `value` (read in
// `assumed`) is plausible and nearest a typical 3 m; nothing when none is.
std::optional<PositionUnit> LikelyPositionUnit(double value, PositionUnit assumed);
// The same for a peak load near a typical 50 kN.
std::optional<LoadUnit> LikelyLoadUnit(double value, LoadUnit assumed);

// "inches", "pounds-force", ... for the messages.
std::string_view PositionUnitWords(PositionUnit unit);
std::string_view LoadUnitWords(LoadUnit unit);

}  // namespace tervolin::import

#endif  // TERVOLIN_IMPORT_UNIT_TABLE_H_
