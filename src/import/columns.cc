/*
 * Matches the names of a header line to the roles a card's data can have, and reads the units
 * those names carry. Names are compared folded, so case, blanks, '_', '-' and '.' make no
 * difference. MapColumns splits each name into a base and a possible unit, gives the caller's own
 * names their columns first, then tries the alias table on the columns left over, and last takes
 * the units from the columns chosen. CardColumnFromName turns a role's written name into the role.
 */
#include "columns.h"

#include "platform/excerpt.h"
#include "platform/guarded.h"
#include "tervolin/card_import.h"
#include "unit_table.h"

namespace tervolin {
namespace import {
namespace {

struct Alias {
  const char* name;  // folded
  CardColumn role;
};

// Names must be written here as Fold leaves them, since RoleOf compares them exactly; an entry
// with a capital or '_' would never match.
constexpr Alias kAliases[] = {
    {"well", CardColumn::kWell},           {"wellname", CardColumn::kWell},
    {"jingm", CardColumn::kWell},          {"id", CardColumn::kWell},
    {"wellid", CardColumn::kWell},         {"time", CardColumn::kTime},
    {"cardtime", CardColumn::kTime},       {"timestamp", CardColumn::kTime},
    {"datetime", CardColumn::kTime},       {"testtime", CardColumn::kTime},
    {"spm", CardColumn::kSpm},             {"strokesperminute", CardColumn::kSpm},
    {"strokespermin", CardColumn::kSpm},   {"stroke", CardColumn::kStroke},
    {"strokelength", CardColumn::kStroke}, {"positions", CardColumn::kPositions},
    {"surfacepositions", CardColumn::kPositions}, {"position", CardColumn::kPositions},
    {"surfaceposition", CardColumn::kPositions},  {"loads", CardColumn::kLoads},
    {"surfaceloads", CardColumn::kLoads},  {"load", CardColumn::kLoads},
    {"surfaceload", CardColumn::kLoads},   {"card", CardColumn::kCard},
    {"cardid", CardColumn::kCard},         {"pointtime", CardColumn::kPointTime},
    {"t", CardColumn::kPointTime},         {"seconds", CardColumn::kPointTime},
    {"elapsed", CardColumn::kPointTime},
};

// In the order of CardColumn's values: ColumnRoleName indexes by the value, and CardColumnFromName
// turns an index back into one.
constexpr const char* kRoleNames[kColumnRoles] = {"well",      "time",  "spm",  "stroke",
                                                  "positions", "loads", "card", "point_time"};

// Lower case (ASCII), without blanks, '_', '-' and '.'.
std::string Fold(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == ' ' || c == '_' || c == '-' || c == '.' || c == '\t') continue;
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

std::optional<CardColumn> RoleOf(const std::string& folded) {
  for (const Alias& a : kAliases) {
    if (folded == a.name) return a.role;
  }
  return std::nullopt;
}

// A header name split into its name and a unit suffix: "load (lbf)",
// "load [kgf]", "position_m", "time s"; the unit empty when there is none.
struct SplitName {
  std::string name, unit;
};

// Brackets are tried first, then the last '_' or blank. The tail is only a candidate: "well_id"
// splits into "well" and "id", and MapColumns decides whether it counts as a unit.
SplitName SplitUnit(std::string_view raw) {
  for (const auto& [open, close] : {std::pair{'(', ')'}, std::pair{'[', ']'}}) {
    const size_t a = raw.find(open), b = raw.rfind(close);
    if (a != std::string_view::npos && b != std::string_view::npos && b > a) {
      std::string unit(raw.substr(a + 1, b - a - 1));
      while (!unit.empty() && unit.front() == ' ') unit.erase(0, 1);
      while (!unit.empty() && unit.back() == ' ') unit.pop_back();
      return {std::string(raw.substr(0, a)) + std::string(raw.substr(b + 1)), unit};
    }
  }
  const size_t cut = raw.find_last_of("_ ");
  if (cut != std::string_view::npos && cut > 0) {
    return {std::string(raw.substr(0, cut)), std::string(raw.substr(cut + 1))};
  }
  return {std::string(raw), ""};
}

}  // namespace

std::string_view ColumnRoleName(CardColumn c) { return kRoleNames[static_cast<size_t>(c)]; }

Result<ColumnMap> MapColumns(const std::vector<std::string>& header,
                             const std::vector<std::pair<CardColumn, std::string>>& named) {
  ColumnMap map;
  std::vector<bool> taken(header.size());
  std::vector<SplitName> split(header.size());
  for (size_t i = 0; i < header.size(); ++i) split[i] = SplitUnit(header[i]);
  for (const auto& [role, name] : named) {
    const std::string want = Fold(name);
    bool found = false;
    for (size_t i = 0; i < header.size() && !found; ++i) {
      // The caller may leave out the unit: "Load" finds "load (lbf)".
      if (Fold(header[i]) == want || Fold(split[i].name) == want) {
        map.at(role) = i;
        taken[i] = found = true;
      }
    }
    if (!found) {
      return Status::InvalidArgument("no column " + Excerpt(name) + " for " +
                                     std::string(ColumnRoleName(role)) + " in the header");
    }
  }
  for (size_t i = 0; i < header.size(); ++i) {
    if (taken[i]) continue;
    std::optional<CardColumn> role = RoleOf(Fold(header[i]));
    bool with_unit = false;
    // The whole name goes first, so "stroke_length" is matched as it stands and not as "stroke"
    // with the unit "length".
    if (!role && !split[i].unit.empty()) role = RoleOf(Fold(split[i].name)), with_unit = true;
    if (role && with_unit) {
      // The suffix must be a unit of the column's kind, or it is part of
      // the name ("well id" is no unit).
      const std::string& u = split[i].unit;
      const bool fits =
          (*role == CardColumn::kPositions || *role == CardColumn::kStroke)
              ? import::PositionUnitOf(u).has_value()
          : *role == CardColumn::kLoads ? import::LoadUnitOf(u).has_value()
          : (*role == CardColumn::kTime || *role == CardColumn::kPointTime)
              ? (Fold(u) == "s" || Fold(u) == "ms" || Fold(u) == "sec")
              : false;
      if (!fits) role.reset();
    }
    // A card's moment has no unit, so "time_s" or "time (ms)" holds the times of single points.
    if (role && with_unit && *role == CardColumn::kTime) role = CardColumn::kPointTime;
    // The first column to claim a role keeps it, and one the caller named comes before an alias;
    // later claimants are reported as ignored.
    if (!role || map.at(*role)) {
      map.ignored.push_back(header[i]);
      continue;
    }
    map.at(*role) = i;
    taken[i] = true;
  }
  // Units named in the header.
  auto unit_of = [&](CardColumn c) -> std::string {
    return map.at(c) ? split[*map.at(c)].unit : std::string();
  };
  // The tail may be no unit at all, since a column the caller named is not checked for one; the
  // lookup's empty result then leaves the unit unset.
  if (std::string u = unit_of(CardColumn::kPositions); !u.empty()) {
    map.position_unit = import::PositionUnitOf(u);
  }
  if (std::string u = unit_of(CardColumn::kLoads); !u.empty()) map.load_unit = import::LoadUnitOf(u);
  if (std::string u = unit_of(CardColumn::kStroke); !u.empty()) {
    map.stroke_unit = import::PositionUnitOf(u);
  }
  // Brings milliseconds to seconds: 1500 times 0.001 is 1.5 s. Seconds keep the default scale of
  // 1.
  if (Fold(unit_of(CardColumn::kPointTime)) == "ms") map.point_time_scale = 0.001;
  return map;
}

}  // namespace import

Result<CardColumn> CardColumnFromName(std::string_view name) try {
  const std::string folded = import::Fold(name);
  for (size_t i = 0; i < import::kColumnRoles; ++i) {
    const std::string role = import::Fold(import::kRoleNames[i]);
    // The singular is taken too: "load" plus "s" equals "loads". The role names are folded as
    // well, so "point-time" matches "point_time".
    if (folded == role || folded + "s" == role) return static_cast<CardColumn>(i);
  }
  return Status::InvalidArgument("column role \"" + std::string(name) +
                                 "\" is not one of well, time, spm, stroke, positions, loads, "
                                 "card, point_time");
} catch (...) {
  return CaughtStatus("card import");
}

}  // namespace tervolin
