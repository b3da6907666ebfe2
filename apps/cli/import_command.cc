// tervolin import: each file read by the card import (ReadCardExport), each
// card made into the packet and Figure the tables hold and stored along the
// host's road (StoreRoad), as ingest stores captured cards: same tables,
// same analysis, same counts and exit codes. A card's well is known by
// name: one of GT.cfg or of JingCS, else a well assumed from what the
// export tells (its stroke and rate, the card's loads; typical rods and
// pump), added to JingCS with every assumption marked (TervolinWell) and
// no device address. Every cause is found before anything is written, and
// nothing is written (wells included) when no card can be stored.
#include "cli/import_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include "cli/local_date.h"
#include "cli/option_list.h"
#include "cli/store_road.h"
#include "field/address_table.h"
#include "field/address_text.h"
#include "field/folder_settings.h"
#include "field/well_marks.h"
#include "field/well_params.h"
#include "field/well_store.h"
#include "field/input_file.h"
#include "field/wells_csv.h"
#include "tervolin/card_import.h"
#include "tervolin/exports.h"

namespace tervolin::app {
namespace {

Result<CardImportOptions> LibraryOptions(const ImportOptions& options) {
  CardImportOptions o;
  Result<CardFileShape> shape = CardFileShapeFromName(options.shape);
  if (!shape.ok()) return shape.status();
  o.shape = *shape;
  if (options.position_unit) {
    Result<PositionUnit> u = PositionUnitFromName(*options.position_unit);
    if (!u.ok()) return u.status();
    o.position_unit = *u;
  }
  if (options.load_unit) {
    Result<LoadUnit> u = LoadUnitFromName(*options.load_unit);
    if (!u.ok()) return u.status();
    o.load_unit = *u;
  }
  for (const std::string& c : options.columns) {
    const size_t eq = c.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == c.size()) {
      return Status::InvalidArgument("--column " + c + ": give ROLE=NAME, e.g. positions=Weg");
    }
    Result<CardColumn> role = CardColumnFromName(c.substr(0, eq));
    if (!role.ok()) return role.status();
    o.columns.push_back({*role, c.substr(eq + 1)});
  }
  if (!options.delimiter.empty()) {
    const std::string& d = options.delimiter;
    if (d == "tab" || d == "\\t" || d == "\t") {
      o.delimiter = '\t';
    } else if (d == "space" || d == " ") {
      o.delimiter = ' ';
    } else if (d == "," || d == ";" || d == "|") {
      o.delimiter = d[0];
    } else {
      return Status::InvalidArgument("--delimiter " + d + ": give one of , ; | tab space");
    }
  }
  o.no_header = options.no_header;
  if (!options.header_columns.empty()) {
    for (const std::string& name : OptionItems(options.header_columns)) {
      // In a file without a header, a time column holds each point's.
      Result<CardColumn> role = name == "time" ? Result<CardColumn>(CardColumn::kPointTime)
                                               : CardColumnFromName(name);
      if (!role.ok()) {
        return Status::InvalidArgument("--columns: " + role.status().message() +
                                       "; e.g. --columns position,load,time");
      }
      o.header_columns.push_back(*role);
    }
  }
  o.well = options.well;
  o.time = options.time;
  o.strokes_per_minute = options.spm;
  o.max_line_bytes = options.max_line_bytes;
  o.max_field_bytes = options.max_field_bytes;
  o.max_cards = options.max_cards;
  return o;
}

// The pump depth a card's loads suggest for a string of the assumed rods
// and plunger: the mean of the peak and least polished-rod loads is about
// the buoyant rod weight plus half the fluid load on the plunger (the
// inertial and friction terms rise and fall about it), both in proportion
// to the depth. With 22 mm steel rods (7850 kg/m3) in a liquid of 900
// kg/m3 and a 44 mm plunger: 25.9 N/m of rods and 13.4 N/m of fluid.
double DepthFromLoads(double max_load_n, double min_load_n) {
  constexpr double kG = 9.81, kPi = 3.14159265358979;
  constexpr double kRodDiameter = 0.022, kPlunger = 0.044, kSteel = 7850, kLiquid = 900;
  const double rod = kPi / 4 * kRodDiameter * kRodDiameter * kSteel * kG * (1 - kLiquid / kSteel);
  const double fluid = kPi / 4 * kPlunger * kPlunger * kLiquid * kG;
  const double depth = (max_load_n + min_load_n) / 2 / (rod + fluid / 2);
  return std::clamp(std::round(depth / 10) * 10, 300.0, 3000.0);
}

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

// The row of a well assumed from its first card: the export's stroke and
// rate, a pump depth from its loads (marked assumed with the rest).
Result<WellRow> AssumedWell(const ImportedCard& card, const std::string& today) {
  double most = 0, least = 0;
  if (!card.load_n.empty()) {
    most = *std::max_element(card.load_n.begin(), card.load_n.end());
    least = *std::min_element(card.load_n.begin(), card.load_n.end());
  }
  std::string name = "\"";
  for (char c : card.well) name += c == '"' ? std::string("\"\"") : std::string(1, c);
  name += "\"";
  std::string header = "JingM,Lp", row = name + "," + Number(DepthFromLoads(most, least));
  if (card.stroke_m > 0) header += ",sl", row += "," + Number(card.stroke_m);
  if (card.strokes_per_minute > 0) header += ",n", row += "," + Number(card.strokes_per_minute);
  Result<std::vector<WellRow>> rows =
      ParseWellsCsv(header + "\n" + row + "\n", "well " + card.well, today);
  if (!rows.ok()) return rows.status();
  WellRow well = std::move(rows->front());
  well.line = 0;
  well.assumed.push_back("Lp");
  // In JingCS order.
  std::vector<std::string> ordered;
  for (const std::string& c : ParameterColumns()) {
    if (std::find(well.assumed.begin(), well.assumed.end(), c) != well.assumed.end()) {
      ordered.push_back(c);
    }
  }
  well.assumed = std::move(ordered);
  return well;
}

class Import {
 public:
  Import(const Console& console, const ImportOptions& options)
      : console_(console), options_(options), causes_(options.verbose) {}

  int Run() {
    Result<CardImportOptions> o = LibraryOptions(options_);
    if (!o.ok()) {
      console_.Fail(o.status());
      return kExitUsage;
    }
    library_options_ = std::move(*o);
    Result<FolderSettings> settings = ReadFolderSettings();
    if (!settings.ok()) return console_.Fail(settings.status());
    ReadGTP();
    Result<std::unique_ptr<Database>> db = OpenFolderDatabase();
    if (db.ok()) {
      if (auto read = ReadWellParameters(**db); read.ok()) params_ = std::move(*read);
      if (auto read = ReadWellMarks(**db); read.ok()) marks_ = std::move(*read);
    }
    for (const WellAddress& w : ReadAddressTable()) addresses_[w.name] = w.address;

    std::vector<RoadCard> cards;
    for (const std::string& file : options_.files) ReadFile(file, &cards);
    const std::string policy = options_.on_conflict.value_or("keep");
    const size_t conflicts = db.ok() ? FindConflicts(**db, cards, policy) : 0;
    if (conflicts > 0 && policy == "fail") {
      causes_.Tell(console_);
      return console_.Fail(std::to_string(conflicts) +
                           " cards conflict with other cards of the same well and time "
                           "(--on-conflict fail); nothing was imported, the field is unchanged");
    }
    size_t storable = 0;
    for (const RoadCard& c : cards) storable += c.refusal.empty();
    // Nothing of the field changes when nothing can be stored.
    if (!assumed_.empty() && storable > 0) {
      if (!db.ok()) return console_.Fail(db.status().message() + "; nothing was imported");
      std::vector<WellRow> rows;
      std::string names;
      for (const auto& [name, row] : assumed_) {
        rows.push_back(row);
        names += (names.empty() ? "" : ", ") + name;
      }
      if (Status s = StoreWells(**db, rows); !s.ok()) {
        return console_.Fail(s.message() + "; nothing was imported");
      }
      if (auto read = ReadWellParameters(**db); read.ok()) params_ = std::move(*read);
      assumed_told_ = std::to_string(assumed_.size()) + " wells the field did not know (" +
                      names +
                      ") added without a device address and analysed as assumed (a pump depth "
                      "from the card's loads, 22 mm rods, a 44 mm plunger, the wells file's "
                      "defaults; marked * and in well_assumed): give what you know with "
                      "`tervolin wells add NAME --pump-depth M --plunger MM --rods L:D,...`, "
                      "then `tervolin reanalyze`";
    }
    if (db.ok()) db->reset();
    StoreRoad road(console_, options_.format, options_.quiet, options_.batch, params_, &causes_);
    road.Run(cards);
    if (!assumed_told_.empty()) console_.Warn(assumed_told_);
    std::vector<std::string> clauses;
    if (!assumed_.empty() && storable > 0) {
      clauses.push_back(std::to_string(assumed_.size()) + " wells assumed");
    }
    if (reversed_ > 0) {
      clauses.push_back(std::to_string(reversed_) + " counter-clockwise cards reversed");
    }
    if (resampled_ > 0) {
      clauses.push_back(std::to_string(resampled_) + " cards resampled at equal time steps");
    }
    if (bad_files_ > 0) clauses.push_back(std::to_string(bad_files_) + " files not read");
    if (storable == 0) clauses.push_back("nothing changed");
    road.Finish(clauses, {{"reversed", reversed_},
                          {"resampled", resampled_},
                          {"files_not_read", bad_files_},
                          {"wells_assumed", storable > 0 ? assumed_.size() : 0}});
    const RoadCounts& n = road.counts();
    // A different card is never dropped in silence: kept ones fail the run
    // unless keeping them was asked for.
    const bool conflicts_ok = n.conflicts == 0 || options_.on_conflict.has_value();
    return bad_files_ == 0 && n.refused == 0 && n.failed == 0 && conflicts_ok ? kExitOk
                                                                             : kExitFailed;
  }

 private:
  void ReadFile(const std::string& file, std::vector<RoadCard>* cards) {
    Result<std::string> text = ReadWholeInput(file, options_.max_file_bytes, "--max-file-bytes");
    if (!text.ok()) {
      console_.Fail(text.status());
      ++bad_files_;
      return;
    }
    Result<CardImport> read = ReadCardExport(*text, library_options_);
    if (!read.ok()) {
      console_.Fail(file + ": " + read.status().message());
      ++bad_files_;
      return;
    }
    if (options_.verbose) {
      std::string ignored;
      for (const std::string& c : read->ignored_columns) {
        ignored += (ignored.empty() ? "" : ", ") + c;
      }
      console_.err << file << ": " << CardFileShapeName(read->shape) << ", positions in "
                   << PositionUnitName(read->position_unit) << ", loads in "
                   << LoadUnitName(read->load_unit) << "; " << read->cards.size() << " cards, "
                   << read->refused.size() << " refused"
                   << (ignored.empty() ? "" : "; columns not used: " + ignored) << "\n";
    }
    for (const CardImportRefusal& r : read->refused) {
      RoadCard c;
      c.label = file + " " + r.where;
      c.refusal = r.reason;
      cards->push_back(std::move(c));
    }
    for (ImportedCard& card : read->cards) cards->push_back(Prepare(file, card));
  }

  RoadCard Prepare(const std::string& file, ImportedCard& card) {
    RoadCard c;
    c.label = file + " " + card.where;
    c.well = card.well;
    c.time = card.time;
    reversed_ += card.reversed;
    resampled_ += card.resampled;
    // The rate of a card without one: the well's own, never an assumed one.
    auto well = params_.find(card.well);
    if (card.strokes_per_minute <= 0 && well != params_.end() && well->second.n > 0 &&
        !IsAssumed(card.well, "n")) {
      card.strokes_per_minute = well->second.n;
    }
    if (card.strokes_per_minute <= 0) {
      c.refusal = "no stroke rate: give --spm N, a rate column (SPM), or the well's rate with "
                  "`tervolin wells add WELL --spm N`";
      return c;
    }
    // A well a terminal sends keeps its address; one that comes by import
    // has none and needs none.
    uint16_t address = 0;
    if (auto a = addresses_.find(card.well); a != addresses_.end()) address = a->second;
    if (well == params_.end() && !addresses_.count(card.well)) {
      // A name the tables and GT.cfg cannot carry (';', bytes that are not
      // text, which would come back as '?' and collide) is refused.
      if (const std::string why = WellNameProblem(card.well); !why.empty()) {
        c.refusal = why + "; the well is not added";
        return c;
      }
      auto assumed = assumed_.find(card.well);
      if (assumed == assumed_.end()) {
        Result<WellRow> row = AssumedWell(card, today_);
        if (!row.ok()) {
          c.refusal = "its well cannot be assumed (" + row.status().message() +
                      "): give it with `tervolin wells add " + card.well + "`";
          return c;
        }
        assumed = assumed_.emplace(card.well, std::move(*row)).first;
      }
      c.assumed = assumed->second.assumed;
    } else if (auto m = marks_.find(card.well); m != marks_.end()) {
      c.assumed = m->second.assumed;
    }
    Result<Figure> figure = FigureOfImportedCard(card);
    Result<GTDATA> packet = PacketOfImportedCard(card, address);
    if (!figure.ok() || !packet.ok()) {
      c.refusal = (!figure.ok() ? figure.status() : packet.status()).message();
      return c;
    }
    c.card = std::make_unique<Figure>(*figure);
    c.packet = *packet;
    return c;
  }

  // Cards whose well and time hold a different card (stored, or earlier
  // in this run): under keep and fail refused as conflicts, under replace
  // (stored ones only) marked to replace it. Returns their number.
  size_t FindConflicts(Database& db, std::vector<RoadCard>& cards, const std::string& policy) {
    // The times of each well's cards, to read what is stored of them.
    std::map<std::string, std::pair<std::string, std::string>> span;
    for (const RoadCard& c : cards) {
      if (!c.refusal.empty()) continue;
      auto [at, added] = span.try_emplace(c.well, c.time, c.time);
      if (!added) at->second = {std::min(at->second.first, c.time), std::max(at->second.second, c.time)};
    }
    std::map<std::pair<std::string, std::string>, Figure> stored;
    for (const auto& [well, times] : span) {
      CardFilter filter;
      filter.well = well;
      filter.from = times.first;
      filter.to = times.second;
      Result<std::vector<StoredFigure>> read = db.ReadCards(filter);  // with points: their count
      if (!read.ok()) continue;  // the store finds them, as before
      for (StoredFigure& f : *read) stored[{f.well, f.time}] = f.card;
    }
    std::map<std::pair<std::string, std::string>, const RoadCard*> earlier;
    size_t found = 0;
    for (RoadCard& c : cards) {
      if (!c.refusal.empty() || !c.card) continue;
      const std::pair<std::string, std::string> key{c.well, c.time};
      const Figure* other = nullptr;
      bool of_run = false;
      if (auto e = earlier.find(key); e != earlier.end()) {
        other = e->second->card.get(), of_run = true;
      } else if (auto s = stored.find(key); s != stored.end()) {
        other = &s->second;
      }
      if (!of_run) earlier.emplace(key, &c);
      if (other == nullptr || SameCard(*other, *c.card)) continue;
      ++found;
      const std::string both = c.well + " " + c.time + " (" + c.label + "): " +
                               (of_run ? "the earlier card" : "stored") + " " + Shape(*other) +
                               "; this card " + Shape(*c.card);
      if (policy == "replace" && !of_run) {
        c.replace = true;
        causes_.Add("replaced the different card stored under the same well and time, whole "
                    "with its pump card",
                    both);
        continue;
      }
      c.conflict = true;
      c.label = both;  // the store road tells it with both cards
      c.refusal = of_run ? "conflict: an earlier card of this run has the same well and time "
                           "and other content; the earlier one is taken"
                         : policy == "fail"
                               ? "conflict: a different card is stored under the same well and "
                                 "time"
                               : "conflict: a different card is stored under the same well and "
                                 "time; the stored one is kept (--on-conflict replace stores "
                                 "this one)";
      if (policy == "fail") causes_.Add(c.refusal, both);  // the run stops before the store
    }
    return found;
  }

  // Two cards are one when they agree to the tables' resolution.
  static bool SameCard(const Figure& a, const Figure& b) {
    return a.PointCount == b.PointCount && std::fabs(a.chongcheng - b.chongcheng) < 0.006 &&
           std::fabs(a.MaxF - b.MaxF) < 1.5 && std::fabs(a.MinF - b.MinF) < 1.5;
  }

  // "stroke 5.44 m, loads 12.30-40.10 kN, 134 points"
  static std::string Shape(const Figure& f) {
    char text[112];
    std::snprintf(text, sizeof text, "stroke %.2f m, loads %.2f-%.2f kN, %d points",
                  f.chongcheng, f.MinF / 100.0, f.MaxF / 100.0, f.PointCount);
    return text;
  }

  bool IsAssumed(const std::string& well, const char* column) const {
    auto m = marks_.find(well);
    if (m == marks_.end()) return false;
    return std::find(m->second.assumed.begin(), m->second.assumed.end(), column) !=
           m->second.assumed.end();
  }

  const Console& console_;
  const ImportOptions& options_;
  CardImportOptions library_options_;
  CauseSummary causes_;
  std::string today_ = LocalDate();
  std::map<std::string, JingParam> params_;
  std::map<std::string, WellMarks> marks_;
  std::map<std::string, uint16_t> addresses_;
  std::map<std::string, WellRow> assumed_;  // wells to add, by name
  std::string assumed_told_;
  size_t reversed_ = 0, resampled_ = 0, bad_files_ = 0;
};

}  // namespace

int RunImport(const Console& console, const ImportOptions& options) {
  return Import(console, options).Run();
}

}  // namespace tervolin::app
