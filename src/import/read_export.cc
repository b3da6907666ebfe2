// ReadCardExport: the shape told from the header, the cards of each shape
// gathered, then each made and checked by MakeCard.
#include <algorithm>
#include <string>

#include "columns.h"
#include "delimited.h"
#include "platform/excerpt.h"
#include "platform/guarded.h"
#include "raw_card.h"
#include "tervolin/card_import.h"

namespace tervolin {
namespace {

using import::CardUnits;
using import::ColumnMap;
using import::DelimitedLimits;
using import::DelimitedRow;
using import::DelimitedText;
using import::MakeCard;
using import::MapColumns;
using import::NumberListOf;
using import::NumberOf;
using import::RawCard;
using import::ReadDelimited;

// Indexed by the value of CardFileShape and cast back from the index, so the order must follow the
// enum.
constexpr const char* kShapeNames[] = {"auto", "rows", "points", "card"};

// Null when the column has no role or the row is too short to reach it, so short rows need no
// check of their own. The pointer is into the row and lasts as long as the table.
const std::string* Field(const DelimitedRow& row, std::optional<size_t> column) {
  if (!column || *column >= row.fields.size()) return nullptr;
  return &row.fields[*column];
}

std::string TextOr(const DelimitedRow& row, std::optional<size_t> column,
                   const std::string& fallback) {
  const std::string* f = Field(row, column);
  return f && !f->empty() ? *f : fallback;
}

class Reader {
 public:
  Reader(const DelimitedText& text, const ColumnMap& columns, const CardImportOptions& options,
         const CardUnits& units, CardImport* out)
      : text_(text), columns_(columns), options_(options), units_(units), out_(out) {}

  // Ok, or the cap on a file's cards that stopped the reading.
  const Status& status() const { return status_; }

  void Rows() {
    for (const DelimitedRow& row : text_.rows) {
      if (!status_.ok()) return;
      RawCard raw = Header(row, "line " + std::to_string(row.line));
      const std::string* positions = Field(row, columns_.at(CardColumn::kPositions));
      const std::string* loads = Field(row, columns_.at(CardColumn::kLoads));
      std::optional<std::vector<double>> p, f;
      if (positions) p = NumberListOf(*positions);
      if (loads) f = NumberListOf(*loads);
      if (!p || !f) {
        Refuse(raw.where, std::string(!p ? "positions" : "loads") + " are not a list of numbers");
        continue;
      }
      raw.position = std::move(*p);
      raw.load = std::move(*f);
      if (!NumbersOfRow(row, &raw)) continue;
      Make(raw);
    }
  }

  // Points and card: consecutive rows of one key make one card.
  void Points(bool one_card) {
    RawCard raw;
    std::string key, bad;
    size_t first = 0, last = 0;
    auto flush = [&] {
      if (first == 0) return;
      raw.where = first == last ? "line " + std::to_string(first)
                                : "lines " + std::to_string(first) + "-" + std::to_string(last);
      if (!bad.empty()) {
        Refuse(raw.where, bad);
      } else {
        Make(raw);
      }
      raw = RawCard();
      bad.clear();
      first = 0;
    };
    for (const DelimitedRow& row : text_.rows) {
      if (!status_.ok()) return;
      std::string k;
      if (!one_card) {
        k = columns_.at(CardColumn::kCard)
                ? TextOr(row, columns_.at(CardColumn::kCard), "")
                : TextOr(row, columns_.at(CardColumn::kWell), "") + '\x1f' +
                      TextOr(row, columns_.at(CardColumn::kTime), "");
      }
      if (first == 0 || k != key) {
        flush();
        raw = Header(row, "");
        key = k;
        first = row.line;
        // A card's rate and stroke come with its first point, as a row
        // of the rows shape gives them.
        if (!NumbersOfRow(row, &raw, &bad)) bad = "line " + std::to_string(row.line) + ": " + bad;
      }
      last = row.line;
      if (!bad.empty()) continue;
      const std::string* position = Field(row, columns_.at(CardColumn::kPositions));
      const std::string* load = Field(row, columns_.at(CardColumn::kLoads));
      std::optional<double> p = position ? NumberOf(*position) : std::nullopt;
      std::optional<double> f = load ? NumberOf(*load) : std::nullopt;
      std::optional<double> t;
      if (columns_.at(CardColumn::kPointTime)) {
        const std::string* tf = Field(row, columns_.at(CardColumn::kPointTime));
        t = tf ? NumberOf(*tf) : std::nullopt;
        if (!t) bad = "line " + std::to_string(row.line) + ": the point time is not a number";
        raw.time_s.push_back(t.value_or(0) * columns_.point_time_scale);
      }
      if (!p || !f) {
        bad = "line " + std::to_string(row.line) + ": the " + (!p ? "position" : "load") +
              " is not a number";
      }
      raw.position.push_back(p.value_or(0));
      raw.load.push_back(f.value_or(0));
      if (raw.position.size() > static_cast<size_t>(kMaxCardPoints)) {
        bad = "more than 1024 points";
      }
    }
    flush();
  }

 private:
  // Well, time, rate and stroke from a row (or the options).
  RawCard Header(const DelimitedRow& row, std::string where) {
    RawCard raw;
    raw.where = std::move(where);
    // A well or time in the row wins; the caller's option fills in for a missing column or an
    // empty field.
    raw.well = TextOr(row, columns_.at(CardColumn::kWell), options_.well);
    raw.time = TextOr(row, columns_.at(CardColumn::kTime), options_.time);
    raw.spm = options_.strokes_per_minute;
    return raw;
  }

  // why set: the reason is given there instead of refusing the card.
  bool NumbersOfRow(const DelimitedRow& row, RawCard* raw, std::string* why = nullptr) {
    for (const auto& [role, target] :
         {std::pair{CardColumn::kSpm, 0}, std::pair{CardColumn::kStroke, 1}}) {
      const std::string* f = Field(row, columns_.at(role));
      if (!f || f->empty()) continue;
      const std::optional<double> v = NumberOf(*f);
      if (!v || *v < 0) {
        std::string reason = std::string(role == CardColumn::kSpm ? "spm" : "stroke") + " " +
                             Excerpt(*f) + " is not a number";
        if (why != nullptr) {
          *why = std::move(reason);
        } else {
          Refuse(raw->where, std::move(reason));
        }
        return false;
      }
      if (target == 0) {
        raw->spm = *v;
      } else {
        raw->stroke = *v;
      }
    }
    return true;
  }

  void Make(const RawCard& raw) {
    if (!Room()) return;
    Result<ImportedCard> card = MakeCard(raw, units_);
    if (card.ok()) {
      out_->cards.push_back(std::move(*card));
    } else {
      Refuse(raw.where, card.status().message());
    }
  }

  // Whether one more card may be held; past the cap the file fails.
  bool Room() {
    if (out_->cards.size() + out_->refused.size() < options_.max_cards) return true;
    if (status_.ok()) {
      status_ = Status::ResourceExhausted("the file holds more than the cap of " +
                                          std::to_string(options_.max_cards) +
                                          " cards a file may have (--max-cards)");
    }
    return false;
  }

  void Refuse(const std::string& where, std::string reason) {
    if (!Room()) return;
    out_->refused.push_back({where, std::move(reason)});
  }

  const DelimitedText& text_;
  const ColumnMap& columns_;
  const CardImportOptions& options_;
  const CardUnits& units_;
  CardImport* out_;
  Status status_;
};

// The shape of a text whose header has both positions and loads: lists
// in a field make rows; a card or well-and-time key makes points.
CardFileShape ShapeOf(const DelimitedText& text, const ColumnMap& c) {
  // The first row with a position decides. Fields are trimmed, so a blank found here stands
  // between two items: "0.1 0.2" is a list, "0.1" a point.
  for (const DelimitedRow& row : text.rows) {
    const std::string* p = Field(row, c.at(CardColumn::kPositions));
    if (!p || p->empty()) continue;
    // Several items, numbers or not, make a list.
    if (p->find_first_of(",; \t") != std::string::npos) return CardFileShape::kRows;
    break;
  }
  // A well column without a time is not taken for a key, so such a file is read as one card.
  if (c.at(CardColumn::kCard) || (c.at(CardColumn::kWell) && c.at(CardColumn::kTime))) {
    return CardFileShape::kPoints;
  }
  return CardFileShape::kCard;
}

// The first names of a header, each a short escaped quote: a file that is
// no card export (a link to a system file, a header of a million columns)
// is never echoed.
std::string HeaderList(const std::vector<std::string>& header) {
  constexpr size_t kShown = 12;
  std::string out;
  for (size_t i = 0; i < header.size() && i < kShown; ++i) {
    out += (out.empty() ? "" : ", ") + Excerpt(header[i], 32);
  }
  if (header.size() > kShown) out += " and " + std::to_string(header.size() - kShown) + " more";
  return out;
}

// The header name of a column's role, as MapColumns reads it.
const char* NameOfRole(CardColumn role) {
  switch (role) {
    case CardColumn::kWell: return "well";
    case CardColumn::kTime: return "time";
    case CardColumn::kSpm: return "spm";
    case CardColumn::kStroke: return "stroke";
    case CardColumn::kPositions: return "position";
    case CardColumn::kLoads: return "load";
    case CardColumn::kCard: return "card";
    case CardColumn::kPointTime: return "point time";
  }
  return "?";
}

// A file without a header made one with: its columns named by the roles
// given, or a card across two long lines turned into one point per row.
Status NameHeaderless(DelimitedText& table, const CardImportOptions& options) {
  std::vector<CardColumn> roles = options.header_columns;
  const bool across = table.rows.size() == 2 && table.rows[0].fields.size() >= 4 &&
                      table.rows[1].fields.size() >= 4;
  const size_t width = table.rows.empty() ? 0 : table.rows[0].fields.size();
  if (across) {
    if (roles.empty()) roles = {CardColumn::kPositions, CardColumn::kLoads};
    if (roles.size() != 2) {
      return Status::InvalidArgument("the file holds a card across two lines: " +
                                     options.columns_option +
                                     " names what each line holds, two of position, load");
    }
    const DelimitedRow a = table.rows[0], b = table.rows[1];
    if (a.fields.size() != b.fields.size()) {
      return Status::InvalidArgument(
          "the file holds a card across two lines, but line " + std::to_string(a.line) + " has " +
          std::to_string(a.fields.size()) + " values and line " + std::to_string(b.line) + " " +
          std::to_string(b.fields.size()));
    }
    table.rows.clear();
    for (size_t i = 0; i < a.fields.size(); ++i) {
      // Where the card lies: its first line, then its second.
      table.rows.push_back({i + 1 < a.fields.size() ? a.line : b.line, {a.fields[i], b.fields[i]}});
    }
  } else if (roles.empty()) {
    return Status::InvalidArgument(
        "the file has no header line: give " + options.columns_option +
        " to say what its " + std::to_string(width) + " columns hold, in order, e.g. " +
        options.columns_option + " position,load (or load,position when the loads come first)");
  } else if (roles.size() > width) {
    return Status::InvalidArgument(options.columns_option + " names " +
                                   std::to_string(roles.size()) + " columns, but line " +
                                   std::to_string(table.rows[0].line) + " has " +
                                   std::to_string(width));
  }
  table.header.clear();
  for (CardColumn role : roles) table.header.push_back(NameOfRole(role));
  return Status::Ok();
}

}  // namespace

std::string_view CardFileShapeName(CardFileShape shape) {
  return kShapeNames[static_cast<size_t>(shape)];
}

Result<CardFileShape> CardFileShapeFromName(std::string_view name) try {
  for (size_t i = 0; i < std::size(kShapeNames); ++i) {
    if (name == kShapeNames[i]) return static_cast<CardFileShape>(i);
  }
  return Status::InvalidArgument("shape \"" + std::string(name) +
                                 "\" is not one of auto, rows, points, card");
} catch (...) {
  return CaughtStatus("card import");
}

namespace {

// The file as a table, a headerless one with its columns named from the
// options (failing with all else it will need, told at once).
Result<DelimitedText> ReadTable(std::string_view text, const CardImportOptions& options) {
  DelimitedLimits limits;
  limits.max_line_bytes = options.max_line_bytes;
  limits.max_field_bytes = options.max_field_bytes;
  Result<DelimitedText> table =
      ReadDelimited(text, limits, options.delimiter, options.no_header);
  if (!table.ok()) return table.status();
  if (table->headerless) {
    if (Status named = NameHeaderless(*table, options); !named.ok()) {
      // What else it will need, told at once: the units (no header names
      // them) and the card's well, time and rate.
      std::string more;
      if (!options.position_unit) more += "; give " + options.position_unit_option + " m|cm|mm|in|ft";
      if (!options.load_unit) {
        more += "; give " + options.load_unit_option + " kN|N|lbf|klbf|kgf|daN|tf";
      }
      if (options.well.empty()) more += "; no well name: give --well";
      if (options.time.empty()) more += "; no time: give --time";
      return Status::InvalidArgument(named.message() + more);
    }
  } else if (!options.header_columns.empty()) {
    return Status::InvalidArgument(options.columns_option +
                                   " names the columns of a file without a header line; this "
                                   "one has a header (--column ROLE=NAME names one of them)");
  }
  return table;
}

// The table's columns by role; positions and loads must be among them.
Result<ColumnMap> ColumnsOf(const DelimitedText& table, const CardImportOptions& options) {
  Result<ColumnMap> columns = MapColumns(table.header, options.columns);
  if (!columns.ok()) return columns.status();
  // In points and card files a time of plain numbers is each point's.
  if (columns->at(CardColumn::kTime) && !columns->at(CardColumn::kPointTime) &&
      !table.rows.empty()) {
    const std::string* first = Field(table.rows[0], columns->at(CardColumn::kTime));
    if (first && NumberOf(*first)) {
      columns->at(CardColumn::kPointTime) = columns->at(CardColumn::kTime);
      columns->at(CardColumn::kTime).reset();
    }
  }
  if (!columns->at(CardColumn::kPositions) || !columns->at(CardColumn::kLoads)) {
    return Status::InvalidArgument(
        std::string("no ") + (!columns->at(CardColumn::kPositions) ? "positions" : "loads") +
        " column: the header names " + HeaderList(table.header) +
        "; name it with --column " +
        (!columns->at(CardColumn::kPositions) ? "positions" : "loads") + "=NAME");
  }
  return columns;
}

// Why the units are not known, with the parts a card of this file will
// lack: a file that names no well, time or rate needs them from the
// options.
Status UnknownUnits(bool position_known, bool load_known, const ColumnMap& columns,
                    const CardImportOptions& options) {
  std::string why;
  if (!position_known) {
    why = "the positions' unit is not known: give " + options.position_unit_option +
          " m|cm|mm|in|ft (or name it in the header, e.g. position_m)";
  }
  if (!load_known) {
    why += std::string(why.empty() ? "" : "; ") + "the loads' unit is not known: give " +
           options.load_unit_option + " kN|N|lbf|klbf|kgf|daN|tf (or name it in the header, e.g. " +
           "\"load (kN)\")";
  }
  if (!columns.at(CardColumn::kWell) && !columns.at(CardColumn::kCard) && options.well.empty()) {
    why += "; no well name: give --well or a well column";
  }
  if (!columns.at(CardColumn::kTime) && options.time.empty()) {
    why += "; no time: give --time or a time column";
  }
  if (!columns.at(CardColumn::kWell) && !columns.at(CardColumn::kSpm) &&
      !columns.at(CardColumn::kPointTime) && options.strokes_per_minute <= 0) {
    why += "; no stroke rate: give --spm N or a rate column";
  }
  return Status::InvalidArgument(why);
}

}  // namespace

Result<CardImport> ReadCardExport(std::string_view text, const CardImportOptions& options) try {
  Result<DelimitedText> table = ReadTable(text, options);
  if (!table.ok()) return table.status();
  Result<ColumnMap> columns = ColumnsOf(*table, options);
  if (!columns.ok()) return columns.status();
  CardImport out;
  out.shape = options.shape != CardFileShape::kAuto ? options.shape : ShapeOf(*table, *columns);
  if (out.shape == CardFileShape::kPoints && !columns->at(CardColumn::kCard) &&
      !columns->at(CardColumn::kWell) && !columns->at(CardColumn::kTime)) {
    return Status::InvalidArgument(
        "one point per row needs a card column, or well and time columns, to tell the cards "
        "apart");
  }
  const std::optional<PositionUnit> pu =
      options.position_unit ? options.position_unit : columns->position_unit;
  const std::optional<LoadUnit> lu = options.load_unit ? options.load_unit : columns->load_unit;
  if (!pu || !lu) return UnknownUnits(pu.has_value(), lu.has_value(), *columns, options);
  out.position_unit = *pu;
  out.load_unit = *lu;
  out.ignored_columns = columns->ignored;
  CardUnits units;
  units.position = *pu;
  units.stroke = columns->stroke_unit.value_or(*pu);
  units.load = *lu;
  units.position_option = options.position_unit_option;
  units.load_option = options.load_unit_option;
  Reader reader(*table, *columns, options, units, &out);
  if (out.shape == CardFileShape::kRows) {
    reader.Rows();
  } else {
    reader.Points(out.shape == CardFileShape::kCard);
  }
  if (!reader.status().ok()) return reader.status();
  return out;
} catch (...) {
  return CaughtStatus("card import");
}

}  // namespace tervolin
