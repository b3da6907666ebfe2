// import_cards and store_cards: card exports read with the library's
// card import, and cards stored in a field folder along the host's road.
#include <pybind11/stl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bind.h"
#include "card.h"
#include "tervolin/card_import.h"
#include "tervolin/card_rules.h"
#include "tervolin/card_writer.h"
#include "tervolin/database.h"
#include "tervolin/exports.h"
#include "tervolin/gbk.h"
#include "tervolin/pump_card_store.h"
#include "tervolin/store_batch.h"
#include "tervolin/stored_cards.h"

namespace tervolin::python {
namespace {

// os.fspath takes a str, bytes or an os.PathLike such as pathlib.Path, and raises TypeError for
// anything else.
std::string FsPath(py::handle path) {
  return py::module_::import("os").attr("fspath")(path).cast<std::string>();
}

// A problem with an argument or with the file as a whole raises and gives no cards. A problem with
// one card only warns and leaves that card out, so the list may be shorter than the file, or
// empty.
py::list ImportCards(py::handle path, py::object position_unit, py::object load_unit,
                     const std::string& shape, py::object columns, py::object well,
                     py::object time, double spm) {
  CardImportOptions o;
  // The keywords as a Python caller writes them, for the library's messages to name.
  o.position_unit_option = "position_unit=";
  o.load_unit_option = "load_unit=";
  o.shape = Unwrap(CardFileShapeFromName(shape));
  // None leaves the option unset, so that the header's own unit can hold; an unknown unit name
  // raises here, before the file is opened.
  if (!position_unit.is_none()) {
    o.position_unit = Unwrap(PositionUnitFromName(position_unit.cast<std::string>()));
  }
  if (!load_unit.is_none()) o.load_unit = Unwrap(LoadUnitFromName(load_unit.cast<std::string>()));
  if (!columns.is_none()) {
    for (const auto& [role, name] : columns.cast<std::map<std::string, std::string>>()) {
      o.columns.push_back({Unwrap(CardColumnFromName(role)), name});
    }
  }
  if (!well.is_none()) o.well = well.cast<std::string>();
  if (!time.is_none()) o.time = time.cast<std::string>();
  o.strokes_per_minute = spm;
  const std::string file = FsPath(path);
  std::ifstream in(file, std::ios::binary);
  if (!in) Raise(Status::NotFound("cannot read " + file));
  std::ostringstream text;
  // An empty file inserts nothing and sets text's failbit, but str() still gives an empty text,
  // which is left to ReadCardExport to judge.
  text << in.rdbuf();
  const CardImport read = Unwrap(ReadCardExport(text.str(), o));
  const py::module_ warnings = py::module_::import("warnings");
  for (const CardImportRefusal& r : read.refused) {
    warnings.attr("warn")(file + " " + r.where + ": " + r.reason + "; not imported");
  }
  py::list cards;
  for (const ImportedCard& ic : read.cards) {
    // The second place where a card can drop out: it was read from the file, but no Figure could
    // be made of it.
    Result<Figure> f = FigureOfImportedCard(ic);
    if (!f.ok()) {
      warnings.attr("warn")(file + " " + ic.where + ": " + f.status().message() +
                            "; not imported");
      continue;
    }
    Card c;
    *c.figure = *f;
    // The Figure carries the name in GBK, while the Card keeps it in UTF-8. StoreCards looks wells
    // up by the UTF-8 one, so the two must name the same well.
    c.figure->ID = CString(Utf8ToGbk(ic.well).c_str());
    c.figure->RQ = CString(ic.time.c_str());
    c.well = ic.well;
    c.time = ic.time;
    // Moved, because a Card owns its Figure through a unique_ptr and cannot be copied.
    cards.append(py::cast(std::move(c)));
  }
  return cards;
}

// The current directory as the exports read it (Setting.ini, GT.cfg),
// for the length of a call.
class InFolder {
 public:
  explicit InFolder(const std::string& folder) {
    std::error_code error;
    // Taken before chdir, as an absolute path, so the way back does not depend on where the
    // process stands by then.
    before_ = std::filesystem::current_path(error);
    if (error || chdir(folder.c_str()) != 0) {
      Raise(Status::NotFound("cannot work in the folder " + folder));
    }
  }
  // Runs as well when an exception leaves the call. The error_code form keeps a failed return from
  // throwing out of the destructor.
  ~InFolder() {
    std::error_code error;
    std::filesystem::current_path(before_, error);
  }
  // A copy would change the directory back a second time, at the end of its own life.
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::filesystem::path before_;
};

// JingCS rows in record units, as the analysis reads them (the library's
// one scaling: the same float bits GTCL_DLL analyses with); none when the
// table cannot be read.
std::map<std::string, JingParam> Wells(Database& db) {
  Result<std::map<std::string, JingParam>> wells = db.ReadWellParameters();
  return wells.ok() ? std::move(*wells) : std::map<std::string, JingParam>();
}

// Stores the cards in a folder the way `tervolin import` does: GTCL_DLL
// on each card's packet (the well's GT.cfg address, the card's time,
// stroke and rate) in one batch, and its pump card into PumpCard.
py::dict StoreCards(py::handle folder_handle, py::list cards) {
  const std::string folder = FsPath(folder_handle);
  const std::string connection = Unwrap(FolderConnectionText(folder));
  std::unique_ptr<Database> db = Unwrap(Database::Open(connection));
  // Read once for all the cards. An empty map does not stop the storing; it only means that no
  // pump cards are computed.
  const std::map<std::string, JingParam> params = Wells(*db);
  // Comes after the uses of folder above, since a relative path would no longer resolve once the
  // directory has changed, and before the library reads its settings below. Locals go in reverse
  // order, so batch ends before the directory is changed back.
  InFolder here(folder);
  ReadGTP();
  std::map<std::string, uint16_t> addresses;
  // The counter is wider than the address: a 16-bit one would wrap from 65535 to 0 and the loop
  // would not end.
  for (uint32_t a = 0; a <= 0xFFFF; ++a) {
    const CString name = ReadJinghao(static_cast<unsigned short>(a));
    // A single blank marks an address without a well. emplace keeps the first entry, so a well
    // named at addresses 5 and 9 gets 5.
    if (name != " ") addresses.emplace(GbkToUtf8(name.str()), static_cast<uint16_t>(a));
  }
  size_t stored = 0, already = 0, refused = 0, failed = 0, analysed = 0;
  const py::module_ warnings = py::module_::import("warnings");
  StoreBatch batch;
  // Without a batch the cards are still stored, and the commit below is skipped.
  const bool batched = batch.Begin().ok();
  GTDLY* packets = nullptr;
  for (py::handle h : cards) {
    Card& c = h.cast<Card&>();
    auto address = addresses.find(c.well);
    unsigned y = 0, mo = 0, d = 0, hh = 0, mi = 0, s = 0;
    const bool timed = std::sscanf(c.time.c_str(), "%4u-%2u-%2u %2u:%2u:%2u", &y, &mo, &d, &hh,
                                   &mi, &s) == 6 &&
                       y >= 2000 && y <= 2099;
    if (address == addresses.end() || !timed) {
      warnings.attr("warn")(c.well + " " + c.time + ": " +
                            (timed ? "no such well in GT.cfg" : "not a card time") +
                            "; not stored");
      ++refused;
      continue;
    }
    GTDATA p{};
    p.Addr = address->second;
    // The packet holds the year as an offset from 2000 in one byte, hence the 2000 to 2099 check:
    // 2024-03-05 gives 24, 3, 5.
    p.Year = static_cast<uint8_t>(y - 2000), p.Month = static_cast<uint8_t>(mo);
    p.Day = static_cast<uint8_t>(d), p.Hour = static_cast<uint8_t>(hh);
    p.Minute = static_cast<uint8_t>(mi), p.Second = static_cast<uint8_t>(s);
    // Hundredths, rounded because truncation can lose one: 2.3 * 100.0 falls just below 230 and
    // would become 229.
    p.Stroke100 = static_cast<uint16_t>(std::lround(c.figure->chongcheng * 100.0));
    p.Rate100 = static_cast<uint16_t>(std::lround(c.figure->chongci * 100.0));
    packets = AddData(1, packets, &p);
    // GTCL_DLL gets a copy, so the caller's Card keeps its own Figure.
    Figure card = *c.figure;
    GTResult result = GTCL_DLL(packets, &card);
    // Read straight after GTCL_DLL, before another store can replace the last outcome.
    const CardStore outcome = LastCardStore().outcome;
    // Counted whatever the outcome, so analysed can exceed stored.
    analysed += IsAnalysed(*result.Card);
    if (outcome == CardStore::kStored || outcome == CardStore::kAlreadyStored) {
      // A card stored already goes on to its pump card too, so importing again can supply one that
      // was not stored before.
      ++(outcome == CardStore::kStored ? stored : already);
      auto well = params.find(c.well);
      if (well != params.end()) {
        // From the card as stored, as pump_card_of computes on it read back.
        Result<PumpCardInput> in = PumpCardInputFromFigure(CardAsStored(*result.Card), well->second);
        Result<PumpCardResult> pump =
            in.ok() ? ComputePumpCard(*in) : Result<PumpCardResult>(in.status());
        // A pump card that cannot be stored is computed anew where it is read.
        if (pump.ok()) (void)StorePumpCard(PumpCardToRow(*pump, c.well, c.time));
      }
    } else {
      ++(outcome == CardStore::kFailed ? failed : refused);
    }
    // Only now, as the pump card above is computed from result.Card.
    FreeFigureList(result.Card);
  }
  // The packet list grows over the whole loop and is freed once, here.
  FreePacketList(packets);
  if (batched) {
    Status committed = batch.Commit();
    // Raising here means that counts are returned only for a batch that did commit.
    if (!committed.ok()) Raise(Status::Database("the cards did not commit: " + committed.message()));
  }
  py::dict counts;
  // Each card adds to exactly one of stored, already_stored, refused and failed, so these four sum
  // to cards.
  counts["cards"] = py::len(cards);
  counts["analysed"] = analysed;
  counts["stored"] = stored;
  counts["already_stored"] = already;
  counts["refused"] = refused;
  counts["failed"] = failed;
  return counts;
}

}  // namespace

// Everything after path is keyword-only in import_cards, so the two units cannot be swapped by
// position.
void BindCardsIo(py::module_& m) {
  m.def("import_cards", &ImportCards, py::arg("path"), py::kw_only(),
        py::arg("position_unit") = py::none(), py::arg("load_unit") = py::none(),
        py::arg("shape") = "auto", py::arg("columns") = py::none(), py::arg("well") = py::none(),
        py::arg("time") = py::none(), py::arg("spm") = 0.0,
        "The cards of a card export (one card per row, one point per row, or one card per file; "
        "delimited by , ; | or tab, with a header), read as `tervolin import` reads them: "
        "Cards with their measured positions (as fractions of the stroke, kept to a "
        "millimetre), loads, well and time. position_unit (m, cm, mm, in, ft) and load_unit "
        "(kN, N, lbf, klbf, kgf) override the header's (position_mm, \"load (lbf)\"); columns "
        "maps roles (well, time, spm, stroke, positions, loads, card, point_time) to header "
        "names; well, time and spm stand in for a file that gives none. A card that cannot be "
        "taken (implausible in its units, several strokes, ...) is left out with a warning; a "
        "file that cannot be read raises ValueError (no unit: it names the option).");
  m.def("store_cards", &StoreCards, py::arg("folder"), py::arg("cards"),
        "Stores Cards in a field folder (made with `tervolin init`) as `tervolin import` does: "
        "packet, card, curve and pump card, analysed, in one transaction; a card stored already "
        "is not stored twice. Each card's well must be in the folder's GT.cfg. Returns the "
        "counts (cards, analysed, stored, already_stored, refused, failed). The library reads "
        "the folder's Setting.ini and GT.cfg from the current directory, so the call works in "
        "the folder and goes back: not for threads that rely on the current directory.");
}

}  // namespace tervolin::python
