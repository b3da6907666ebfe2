// tervolin import: each file read by the card import (ReadCardExport), its
// wells found in GT.cfg (or given an address of their own with
// --add-wells), each card made into the packet and Figure the tables hold
// and stored along the host's road (StoreRoad), as ingest stores captured
// cards: same tables, same analysis, same counts and exit codes.
#include "cli/import_command.h"

#include <map>
#include <memory>
#include <set>

#include "cli/store_road.h"
#include "field/address_table.h"
#include "field/address_text.h"
#include "field/folder_settings.h"
#include "field/well_params.h"
#include "field/input_file.h"
#include "field/wells_csv.h"
#include "field/whole_file.h"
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
  o.well = options.well;
  o.time = options.time;
  o.strokes_per_minute = options.spm;
  o.max_line_bytes = options.max_line_bytes;
  o.max_field_bytes = options.max_field_bytes;
  o.max_cards = options.max_cards;
  return o;
}

// An address no well of the table holds, for a well added by the import.
std::optional<uint16_t> FreeAddress(const std::set<uint16_t>& used) {
  for (uint32_t a = 0x0101; a <= 0xFFFF; ++a) {
    if ((a & 0xFF) != 0 && !used.count(static_cast<uint16_t>(a))) return static_cast<uint16_t>(a);
  }
  return std::nullopt;
}

class Import {
 public:
  Import(const Console& console, const ImportOptions& options)
      : console_(console), options_(options) {}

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
    std::map<std::string, JingParam> params;
    if (Result<std::unique_ptr<Database>> db = OpenFolderDatabase(); db.ok()) {
      if (auto read = ReadWellParameters(**db); read.ok()) params = std::move(*read);
    }
    params_ = &params;
    table_ = ReadAddressTable();
    for (const WellAddress& w : table_) addresses_[w.name] = w.address, used_.insert(w.address);

    std::vector<RoadCard> cards;
    for (const std::string& file : options_.files) ReadFile(file, &cards);
    for (const auto& [well, count] : unknown_) {
      console_.Warn("no well " + well + " in GT.cfg: its " + std::to_string(count) +
                    " cards are not stored; import its parameters with `tervolin wells import`, "
                    "or give --add-wells to store them under an address of its own");
    }
    if (!added_.empty()) {
      Status written = WriteFileAtomically("GT.cfg", AddressTableText(table_));
      if (!written.ok()) return console_.Fail(written.message() + "; nothing was imported");
      ReadGTP();
      std::string names;
      for (const std::string& w : added_) names += (names.empty() ? "" : ", ") + w;
      console_.Warn("added " + std::to_string(added_.size()) +
                    " wells to GT.cfg with addresses of their own (" + names +
                    "); their cards are stored without analysis until `tervolin wells import` "
                    "gives their parameters and `tervolin reanalyze` runs");
    }
    StoreRoad road(console_, options_.format, options_.quiet, options_.batch, params);
    road.Run(cards);
    std::vector<std::string> clauses;
    if (reversed_ > 0) {
      clauses.push_back(std::to_string(reversed_) + " counter-clockwise cards reversed");
    }
    if (resampled_ > 0) {
      clauses.push_back(std::to_string(resampled_) + " cards resampled at equal time steps");
    }
    if (bad_files_ > 0) clauses.push_back(std::to_string(bad_files_) + " files not read");
    road.Finish(clauses, {{"reversed", reversed_}, {"resampled", resampled_},
                          {"files_not_read", bad_files_}});
    const RoadCounts& n = road.counts();
    return bad_files_ == 0 && n.refused == 0 && n.failed == 0 ? kExitOk : kExitFailed;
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
    auto address = addresses_.find(card.well);
    if (address == addresses_.end() && options_.add_wells) {
      // A name GT.cfg cannot carry would break its line, or come back as
      // another name; the card is refused with the reason.
      if (const std::string why = WellNameProblem(card.well); !why.empty()) {
        c.refusal = why + "; the well is not added to GT.cfg";
        return c;
      }
      const std::optional<uint16_t> free = FreeAddress(used_);
      if (free && table_.size() < 1024) {
        table_.push_back({card.well, *free});
        used_.insert(*free);
        added_.push_back(card.well + " " + FormatAddress(*free));
        address = addresses_.emplace(card.well, *free).first;
      }
    }
    if (address == addresses_.end()) {
      c.refusal = "no well " + card.well + " in GT.cfg";
      c.refusal_told = true;  // once per well, below
      ++unknown_[card.well];
      return c;
    }
    if (card.strokes_per_minute <= 0) {
      auto well = params_->find(card.well);
      if (well != params_->end() && well->second.n > 0) card.strokes_per_minute = well->second.n;
    }
    if (card.strokes_per_minute <= 0) {
      c.refusal = "no stroke rate: the file gives none and neither does the well's JingCS row; "
                  "give --spm";
      return c;
    }
    Result<Figure> figure = FigureOfImportedCard(card);
    Result<GTDATA> packet = PacketOfImportedCard(card, address->second);
    if (!figure.ok() || !packet.ok()) {
      c.refusal = (!figure.ok() ? figure.status() : packet.status()).message();
      return c;
    }
    c.card = std::make_unique<Figure>(*figure);
    c.packet = *packet;
    return c;
  }

  const Console& console_;
  const ImportOptions& options_;
  CardImportOptions library_options_;
  const std::map<std::string, JingParam>* params_ = nullptr;
  std::vector<WellAddress> table_;
  std::map<std::string, uint16_t> addresses_;
  std::set<uint16_t> used_;
  std::vector<std::string> added_;
  std::map<std::string, size_t> unknown_;  // cards of each well not in GT.cfg
  size_t reversed_ = 0, resampled_ = 0, bad_files_ = 0;
};

}  // namespace

int RunImport(const Console& console, const ImportOptions& options) {
  return Import(console, options).Run();
}

}  // namespace tervolin::app
