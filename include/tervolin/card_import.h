// Surface cards from the exports controllers and other programs write,
// read into SI units with their measured positions, checked for units that
// cannot be right, and made into the card and packet the tables hold.
//
// Three shapes of delimited text (',' ';' '|' or tab, a header line first,
// double quotes around a field that holds the delimiter):
//   rows    one card per row; its positions and its loads are lists inside
//           one field each (separated by ',' ';' or blanks; a list holding
//           the delimiter is quoted);
//   points  one point per row; a card id column, or well and time columns,
//           tell the cards apart (consecutive rows of one key are a card);
//   card    one card per file: position and load columns, and optionally
//           the time of each point.
// Header names are matched ignoring case, blanks, '_' and '-'; a unit may
// follow a name as a suffix ("position_m", "load (lbf)", "load [kgf]").
//
// Everything here is reentrant: no process-wide state. Errors come back as
// values; a card that cannot be used is refused with its reason and the
// others are still read.
#ifndef TERVOLIN_CARD_IMPORT_H_
#define TERVOLIN_CARD_IMPORT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tervolin/legacy/records.h"
#include "tervolin/status.h"
#include "tervolin/visibility.h"

namespace tervolin {

// ---------------------------------------------------------------------------
// Units

enum class PositionUnit { kMetre, kCentimetre, kMillimetre, kInch, kFoot };
enum class LoadUnit {
  kKilonewton,
  kNewton,
  kPoundForce,
  kKilopoundForce,
  kKilogramForce,
  kDecanewton,
  kTonneForce
};

// "m", "cm", "mm", "in", "ft"; "kN", "N", "lbf", "klbf", "kgf", "daN", "tf".
TERVOLIN_EXPORT std::string_view PositionUnitName(PositionUnit unit);
TERVOLIN_EXPORT std::string_view LoadUnitName(LoadUnit unit);
// The unit of a name, ignoring case ("inch", "inches", "feet", "kg" for
// kgf are taken too); kInvalidArgument listing the names for any other.
TERVOLIN_EXPORT Result<PositionUnit> PositionUnitFromName(std::string_view name);
TERVOLIN_EXPORT Result<LoadUnit> LoadUnitFromName(std::string_view name);
TERVOLIN_EXPORT double MetresPer(PositionUnit unit);
TERVOLIN_EXPORT double NewtonsPer(LoadUnit unit);

// What a card must look like in SI units to be taken: a stroke of 0.2 to
// 15 m and a peak load of 0.5 to 1000 kN.
constexpr double kMinImportStrokeM = 0.2;
constexpr double kMaxImportStrokeM = 15;
constexpr double kMinImportPeakLoadN = 0.5e3;
constexpr double kMaxImportPeakLoadN = 1000e3;
// The stroke rates a card may give, per minute: those of a pumping unit (a
// well's n, CheckWellField).
constexpr double kMinImportSpm = 0.5;
constexpr double kMaxImportSpm = 30;

// ---------------------------------------------------------------------------
// Reading an export

enum class CardFileShape { kAuto, kRows, kPoints, kCard };
// "auto", "rows", "points", "card".
TERVOLIN_EXPORT std::string_view CardFileShapeName(CardFileShape shape);
TERVOLIN_EXPORT Result<CardFileShape> CardFileShapeFromName(std::string_view name);

// What a column holds. Names found by default (ignoring case, blanks, '_'
// and '-'):
//   kWell       well, well name, JingM, ID
//   kTime       time, card time, timestamp, date time (the card's time)
//   kSpm        spm, strokes per minute
//   kStroke     stroke, stroke length (in the positions' unit)
//   kPositions  positions, surface positions; position, surface position
//   kLoads      loads, surface loads; load, surface load
//   kCard       card, card id (points: the card a point belongs to)
//   kPointTime  point time, t, seconds, elapsed; a time column holding
//               plain numbers, or one with the suffix s (points, card)
enum class CardColumn { kWell, kTime, kSpm, kStroke, kPositions, kLoads, kCard, kPointTime };
// "well", "time", "spm", "stroke", "positions", "loads", "card", "point_time"
// (singular forms taken too).
TERVOLIN_EXPORT Result<CardColumn> CardColumnFromName(std::string_view name);

struct CardImportOptions {
  CardFileShape shape = CardFileShape::kAuto;  // kAuto: told by the header
  // Units; unset: from the header's suffixes. A unit given here wins.
  std::optional<PositionUnit> position_unit;
  std::optional<LoadUnit> load_unit;
  // Columns named by the caller (ROLE=NAME), before the default names.
  std::vector<std::pair<CardColumn, std::string>> columns;
  // For cards whose file does not say: the well, the time
  // ("yyyy-mm-dd hh:mm[:ss]") and the rate.
  std::string well;
  std::string time;
  double strokes_per_minute = 0;
  // The delimiter: '\0' told from the first line (',' ';' '|' tab, else
  // blanks); ' ' for runs of blanks.
  char delimiter = '\0';
  // The file has no header line (one whose first line is all numbers has
  // none either): what its columns hold, in order, e.g. {kPositions,
  // kLoads}. A file of two long lines holds a card across: the first
  // line the first role's values (positions unless said), the second the
  // other's.
  bool no_header = false;
  std::vector<CardColumn> header_columns;
  std::string columns_option = "--columns";
  // How the caller names the unit options, for the messages.
  std::string position_unit_option = "--position-unit";
  std::string load_unit_option = "--load-unit";
  // Caps that keep a file's memory bounded; past one the whole file fails
  // with kResourceExhausted naming it (and the option that sets it).
  size_t max_line_bytes = size_t{1} << 20;   // one line of the file
  size_t max_field_bytes = size_t{1} << 16;  // one field (a list of 1024 numbers fits)
  size_t max_cards = 1000000;                // cards (and refusals) of one file
};

// One card in SI units, in time order, starting at its lowest position.
struct ImportedCard {
  std::string where;  // "line 12", "lines 40-239": where the file holds it
  std::string well;   // as the file (or the options) name it, UTF-8
  std::string time;   // "yyyy-mm-dd hh:mm:ss", 2000..2099
  double strokes_per_minute = 0;  // 0: neither the file nor the options say
  double stroke_m = 0;            // highest - lowest position
  // Point times from 0, s: measured, or equal steps over 60 / spm; empty
  // when the rate is not known.
  std::vector<double> time_s;
  std::vector<double> position_m;  // above the lowest point
  std::vector<double> load_n;
  // The file held the card counter-clockwise (reverse time order); it is
  // here in its physical order.
  bool reversed = false;
  // Its measured times were uneven; it is here resampled at equal steps,
  // as the tables (which hold no times) give it back.
  bool resampled = false;
};

struct CardImportRefusal {
  std::string where;   // as ImportedCard::where
  std::string reason;  // e.g. "stroke 68 m: are the positions in inches? --position-unit in"
};

struct CardImport {
  CardFileShape shape = CardFileShape::kAuto;  // the shape read
  PositionUnit position_unit = PositionUnit::kMetre;
  LoadUnit load_unit = LoadUnit::kKilonewton;
  std::vector<ImportedCard> cards;
  std::vector<CardImportRefusal> refused;  // cards not taken, in file order
  std::vector<std::string> ignored_columns;
};

// Reads every card of an export. Fails as a whole (kInvalidArgument) when
// the text has no header, the shape cannot be told or lacks a column it
// needs (the message names it), or a unit is known neither from the
// options nor from the header (the message names the option). A card is
// refused when a value does not parse, it has fewer than 8 points or more
// than 1024, its stroke or peak load lies outside the plausible ranges
// (the message suggests the likely unit), its positions run past the
// file's stroke, it holds several strokes (the message gives the count), or
// its time is not one the tables can hold.
TERVOLIN_EXPORT Result<CardImport> ReadCardExport(std::string_view text,
                                                  const CardImportOptions& options);

// ---------------------------------------------------------------------------
// The card as the tables hold it

// The Figure for GTCL_DLL: positions as fractions of a stroke kept to a
// centimetre (chongcheng, at least the travel), each position on a whole
// millimetre, loads in whole hundredths of a kN, rate chongci; the figure
// the tables give back equals it. ID and RQ are left empty (GTCL_DLL names
// the card by its packet). Fails with kInvalidArgument for a card without
// points or with a load outside 0..655.35 kN, which the tables cannot
// hold.
TERVOLIN_EXPORT Result<Figure> FigureOfImportedCard(const ImportedCard& card);

// Its packet: the device address, the time, stroke and rate in hundredths;
// host data zero. Fails with kInvalidArgument for a time that does not
// parse or lies outside 2000..2099.
TERVOLIN_EXPORT Result<GTDATA> PacketOfImportedCard(const ImportedCard& card, uint16_t address);

}  // namespace tervolin

#endif  // TERVOLIN_CARD_IMPORT_H_
