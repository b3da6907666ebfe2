// Which column of a header holds what, and the units its names carry.
#ifndef TERVOLIN_IMPORT_COLUMNS_H_
#define TERVOLIN_IMPORT_COLUMNS_H_

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tervolin/card_import.h"

namespace tervolin::import {

constexpr size_t kColumnRoles = 8;

struct ColumnMap {
  std::array<std::optional<size_t>, kColumnRoles> index;  // by CardColumn
  std::optional<PositionUnit> position_unit;  // from the positions' name
  std::optional<LoadUnit> load_unit;          // from the loads' name
  std::optional<PositionUnit> stroke_unit;    // from the stroke's name
  double point_time_scale = 1;                // s per unit of the point times
  std::vector<std::string> ignored;           // header names without a role

  std::optional<size_t> at(CardColumn c) const { return index[static_cast<size_t>(c)]; }
  std::optional<size_t>& at(CardColumn c) { return index[static_cast<size_t>(c)]; }
};

// Roles from the caller's names first, then the default names. Fails with
// kInvalidArgument when a caller's name is not in the header.
Result<ColumnMap> MapColumns(const std::vector<std::string>& header,
                             const std::vector<std::pair<CardColumn, std::string>>& named);

// "well", "positions", ... for messages.
std::string_view ColumnRoleName(CardColumn c);

}  // namespace tervolin::import

#endif  // TERVOLIN_IMPORT_COLUMNS_H_
