// CardWriter: the way to store cards from C++. Cards analysed elsewhere
// (on any number of threads) stored through one connection of the writer's
// own, in batches of few round
// trips: per batch one query per table for what is there already and
// multi-row inserts of what is not, the pump card in its card's
// transaction. It shares nothing with the exports (no Setting.ini of the
// current directory, no box, no log); one writer is used from one thread
// at a time, and any number may be open at once.
//
//   auto writer = tervolin::CardWriter::Open(pdb, pdba);
//   auto found = (*writer)->Find(keys);           // skip what is stored
//   auto params = (*writer)->WellParameters(wells);
//   ... decode, analyse and compute pump cards on worker threads ...
//   auto written = (*writer)->WriteBatch(cards);  // one transaction
//   if (!written.ok()) for (card : cards) (*writer)->WriteOne(card);
//
// On SQLite the writer's log is copied back into the database on a thread
// of the writer's own rather than by the commit that fills it, and kept
// under about 64 MB (a transaction waits for the copy past that).
//
// "Stored once" holds as for the exports: on SQLite a batch takes the
// write lock before it looks, on PostgreSQL a row another host stored
// meanwhile fails the batch, whose cards are then stored one by one.
// Texts are UTF-8 except a Figure's ID and RQ, which are GBK as the
// exports keep them.
#ifndef TERVOLIN_CARD_WRITER_H_
#define TERVOLIN_CARD_WRITER_H_

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tervolin/legacy/jing_param.h"
#include "tervolin/legacy/records.h"
#include "tervolin/loading.h"
#include "tervolin/pump_card.h"
#include "tervolin/status.h"
#include "tervolin/store_batch.h"
#include "tervolin/visibility.h"

namespace tervolin {

// A card as it is to be stored: the packet it came in, the card completed
// (ID, RQ, stroke and rate, as GTCL_DLL completes it) and analysed, and
// its pump card when it has one.
struct CardToWrite {
  GTDATA packet{};
  Figure card{};
  std::optional<PumpCardRow> pump;
  // Its loading figures (table CardLoading), stored with the pump card in
  // the same transaction; UpdateAnalysis(es) replace the row stored before.
  std::optional<CardLoadingRow> loading;
  // For WriteBatch and WriteOne: a card stored under this card's well and
  // time (packet, card, curve and pump card) is another card, and this
  // one replaces it whole: the batch deletes its rows and stores these in
  // its one transaction (WriteOne deletes them in a transaction before).
  bool replace = false;
  // For UpdateAnalysis(es): the pump card stored before is of other
  // parameters, and pump replaces it (else one stored is kept).
  bool replace_pump = false;
  // For WriteBatch: Find, since the last commit of any writer to the
  // database that could store this card, found none of its rows
  // (CardFound::none): the batch inserts them without looking again under
  // its lock. A row stored meanwhile all the same fails the batch
  // (kAlreadyExists), whose cards may then be stored one by one.
  bool none_stored = false;
  // The rows' values as the writer binds them, made by
  // CardWriter::Encode on any thread beforehand so that the writer's
  // thread only sends them (it makes them itself when not made). Set
  // after card and pump are final.
  struct Encoded {
    bool made = false;
    std::vector<std::string> packet, figure, curve, pump, loading;
  } encoded;
};

struct CardWritten {
  CardStore outcome = CardStore::kFailed;
  // What went wrong, in the library's words (the texts its boxes carry).
  std::vector<std::string> messages;
  // Why a card failed: kUnavailable when a database could not be reached
  // at all, kDatabase for any other failure; kOk for every other outcome.
  ErrorCode error = ErrorCode::kOk;
};

// A card to look for: its well (UTF-8) and the packet's time.
struct CardKey {
  std::string well;
  GTDATA packet{};
};

struct CardFound {
  bool card = false;  // its packet, card and curve rows are all stored
  bool pump = false;  // its PumpCard row is stored
  // None of its rows is stored (packet, card, curve, pump card, loading
  // row, under either of its times): see CardToWrite::none_stored.
  bool none = false;
  // As stored: the card's llcl, cl, MaxF and MinF (when card), the pump
  // card's figures (when pump; NULL reads as 0, condition empty).
  float theoretical = 0, production = 0, max_load = 0, min_load = 0;
  std::optional<double> fillage;
  std::string condition;
  double confidence = 0, gross_stroke_m = 0, net_stroke_m = 0, fluid_load_kn = 0;
  double displacement_m3_per_day = 0;
};

// What the writer found of the tables it writes when it opened.
struct SchemaCheck {
  std::vector<std::string> missing;  // e.g. "table PumpCard", "unique index PumpCard (ID, RQ)"
  std::vector<std::string> added;    // what of missing it made
  // Pump cards can be stored: table PumpCard and its unique index exist.
  bool pump_cards = true;
  // Loading rows can be stored: table CardLoading exists.
  bool card_loadings = true;
};

class CardWriter {
 public:
  struct Options {
    // Make a missing table PumpCard (and its unique index) when opening.
    bool add_missing = true;
  };

  // Opens pdb (packets, cards, pump cards, well parameters) and pdba
  // (curves; it may name the same database), in the form of Setting.ini's
  // texts. kInvalidArgument when a text does not parse, kUnavailable when
  // a database cannot be reached; no message repeats a text.
  TERVOLIN_EXPORT static Result<std::unique_ptr<CardWriter>> Open(std::string_view pdb,
                                                                  std::string_view pdba,
                                                                  const Options& options);
  static Result<std::unique_ptr<CardWriter>> Open(std::string_view pdb, std::string_view pdba) {
    return Open(pdb, pdba, Options());
  }
  TERVOLIN_EXPORT ~CardWriter();
  CardWriter(const CardWriter&) = delete;
  CardWriter& operator=(const CardWriter&) = delete;

  TERVOLIN_EXPORT const SchemaCheck& schema() const;

  // Which of the cards are stored already, one query per table.
  TERVOLIN_EXPORT Result<std::vector<CardFound>> Find(const std::vector<CardKey>& keys);

  // The JingCS parameters of each well (GBK names, as a Figure's ID), as
  // GTCL_DLL reads them: zeros for a well without a row. Read once per
  // well while the writer is open (ForgetWells reads again); one query
  // for the wells not read yet. kDatabase when JingCS cannot be read.
  TERVOLIN_EXPORT Result<std::map<std::string, JingParam>> WellParameters(
      const std::vector<std::string>& wells);
  TERVOLIN_EXPORT void ForgetWells();

  // The cards in one transaction (on pdba another for the curves, once
  // pdb has committed), each outcome as GTCL_DLL's store would give it.
  // On failure nothing of the batch is stored (but, when pdba is another
  // database and only its commit failed, the packets and cards without
  // their curves, which storing again completes): kUnavailable when a
  // database could not be reached at all, kBusy when it stayed locked past
  // the busy time-out (tried twice), kAlreadyExists when another host
  // stored some of the rows meanwhile, kDatabase otherwise.
  TERVOLIN_EXPORT Result<std::vector<CardWritten>> WriteBatch(
      const std::vector<const CardToWrite*>& cards);

  // One card in its own transaction, whole or not at all, a row stored by
  // another host meanwhile found on a second try.
  TERVOLIN_EXPORT CardWritten WriteOne(const CardToWrite& card);

  // A stored card analysed again: its Figure row's llcl and cl set from
  // card (matched by the card's ID and RQ) and its pump card, when given,
  // stored unless one is there (in its place with replace_pump), in one
  // transaction. kNotFound when no
  // Figure row has that well and time; kDatabase when a statement fails.
  TERVOLIN_EXPORT Status UpdateAnalysis(const CardToWrite& card);

  // The cards analysed again, as UpdateAnalysis updates each, in one
  // transaction: each card's outcome (Ok, or kNotFound for a card no
  // Figure row has). On failure (kUnavailable, kBusy, kDatabase) none of the batch is
  // changed, and each card may then be updated with UpdateAnalysis.
  TERVOLIN_EXPORT Result<std::vector<Status>> UpdateAnalyses(
      const std::vector<const CardToWrite*>& cards);

  // A statement of the caller's own in the writer's transaction: UTF-8,
  // its values bound (never in its text).
  struct Claim {
    std::string sql;
    std::vector<std::string> params;
  };
  struct ClaimedUpdates {
    bool claimed = false;         // the claim returned a row: the updates are made
    std::vector<Status> outcomes;  // as UpdateAnalyses gives them
  };
  // UpdateAnalyses with the caller's claim on the work in the same
  // transaction, after the updates, so that a job's own table says a part
  // of it is done exactly when its rows are (a part done twice, by two
  // workers at once, counted once). The claim is made of the cards'
  // outcomes and must return a row for the transaction to commit, e.g.
  // "UPDATE Job SET Done = ? WHERE Part = ? AND Done IS NULL RETURNING 1";
  // when it returns none, nothing of the batch is changed and claimed is
  // false. With no cards the claim alone is made. Errors as UpdateAnalyses.
  TERVOLIN_EXPORT Result<ClaimedUpdates> UpdateAnalysesClaiming(
      const std::vector<const CardToWrite*>& cards,
      const std::function<Claim(const std::vector<Status>& outcomes)>& claim);

  // Makes card->encoded; reentrant, no database needed.
  TERVOLIN_EXPORT static void Encode(CardToWrite* card);

  struct Impl;

 private:
  explicit CardWriter(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// What GTCL_DLL does to a received card before it stores it, without the
// database, the boxes or any shared state: the card completed for its
// well (well_name GBK, " " for none) and packet, refused when a measure
// is not finite, else analysed against well unless it carries an
// analysis. Reentrant.
struct PreparedCard {
  bool refused = false;        // a measure is not finite: llcl, cl, bx 0; the writer refuses it
  bool no_parameters = false;  // well was null: analysed on zeros, not to be stored (failed)
  // The analysis refused the card's figures (llcl and cl 0): messages[0]
  // is the box that says so.
  bool analysis_refused = false;
  // The boxes GTCL_DLL would show, in order (UTF-8).
  std::vector<std::string> messages;
};
// well null: the well's parameters could not be read (the database was
// not reached or refused), which fails a card that could be stored.
TERVOLIN_EXPORT PreparedCard PrepareCard(const GTDATA& packet, const std::string& well_name,
                                         const JingParam* well, Figure* card);

// The card the library's decoder makes of a terminal's words, as
// ZipdataCode makes it; reentrant. No words give an empty card.
TERVOLIN_EXPORT Figure DecodeCardWords(const uint16_t* words, int count);

// The card as table Figure keeps it and a reading of the table gives it
// back: loads in whole hundredths of a kN and positions in whole
// millimetres of travel (each cut towards zero), the positions read back
// as shares of the stroke. What is stored beside a card (its pump card)
// is computed from this form, so that a later reading of the stored card
// computes the same. Reentrant.
TERVOLIN_EXPORT Figure CardAsStored(const Figure& card);

}  // namespace tervolin

#endif  // TERVOLIN_CARD_WRITER_H_
