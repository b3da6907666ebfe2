// Storage: the settings of Setting.ini and the one pooled connection, and
// the table operations on them. The library keeps one; tests may make
// their own.
#ifndef TERVOLIN_STORAGE_STORAGE_H_
#define TERVOLIN_STORAGE_STORAGE_H_

#include <optional>
#include <vector>

#include "storage/db_conn.h"
#include "storage/db_settings.h"
#include "storage/store_if_absent.h"
#include "tervolin/cstring.h"
#include "tervolin/jing_param.h"
#include "tervolin/pump_card.h"
#include "tervolin/records.h"
#include "tervolin/status.h"
#include "tervolin/store_batch.h"

namespace tervolin {

struct CardRecord {
  CString well;  // the card's ID
  CString time;  // the card's RQ
  CardStore outcome = CardStore::kSkipped;
};

// How a card's stores on conn ended (StoreCardRows). Boxes the
// connection held are the caller's to take.
struct CardRowsEnd {
  CardStore outcome = CardStore::kFailed;  // kStored, kAlreadyStored or kFailed
  const StoreTable* failed = nullptr;      // kFailed: the failing store
  StoreFailure failure = StoreFailure::kNone;
  CString statement;  // for kStatement
};

// The packet, card and curve of a card that may be stored (Storable,
// CardWritable) and, when pump is given, its PumpCard row in the same
// transaction as packet and card: the rows of each database in one
// transaction (a savepoint inside an open one), a row stored by another
// host meanwhile found on a second try. Reports nothing.
CardRowsEnd StoreCardRows(DbConn& conn, const DbSettings& settings, bool one_database,
                          const GTDATA& packet, const Figure& card, const StoreRow* pump,
                          const StoreRow* loading = nullptr);

class Storage {
 public:
  // Reads Setting.ini of the current directory, once: until Reset.
  void LoadSettings();
  const DbSettings& settings() const { return settings_; }
  DbConn& conn() { return conn_; }

  // Where the boxes and log entries of the exports' stores and reads go
  // (the library hands in the legacy one); null reports nothing. The
  // connection reports through it too. Reset keeps it.
  void set_reporter(Reporter* reporter) {
    reporter_ = reporter;
    conn_.set_reporter(reporter);
  }
  Reporter* reporter() const { return reporter_; }

  // Well parameters of wellName from JingCS; never fails towards the
  // caller. *reached (when given) is false when the database could not be
  // reached or refused the query: the zeros then stand for no answer,
  // where a well without a row has none to give.
  JingParam ReadJingCS(const CString& wellName, bool* reached = nullptr);

  // Table dly. SavePacket returns 1 when stored or already there, else 0.
  int SavePacket(const GTDATA* packet, CString wellName);
  GTDLY* ReadPackets(const CString& statement);

  // Tables Figure and GTCureData.
  void SaveFigure(const GTDATA* packet, const Figure* card);
  void SaveCurve(const GTDATA* packet, const Figure* card);
  FigureS* ReadFigures(const CString& statement);

  // The three stores of one analysed card, whole or not at all: packet and
  // card in one transaction on pDb, the curve in it too when pDba names the
  // same database, else in its own on pDba once pDb has committed. A
  // failure reports as the failing store says and rolls back the card's
  // stores, which then say nothing more. Inside a batch the card is a
  // savepoint of the batch's transactions.
  CardStore SaveResults(const GTDATA* packet, const Figure* card);

  // A card not stored because its well's parameters could not be read
  // (ReadJingCS's *reached false): reported like a failed connect of its
  // first store, and recorded as failed.
  CardStore FailUnanalysed(const GTDATA* packet, const Figure* card);

  // The last card SaveResults handled.
  const CardRecord& last_card() const { return last_card_; }

  // A batch: one transaction on pDb (and one on pDba when it names another
  // database) around any number of SaveResults; nothing of it is stored
  // until CommitBatch succeeds. Errors are values and show no box. One
  // batch at a time.
  Status BeginBatch();
  // On failure nothing is stored, except where pDb committed and pDba did
  // not: then the packets and cards are stored without their curves.
  Status CommitBatch();
  void RollbackBatch();
  bool batch_open() const { return batch_.has_value(); }
  // The cards SaveResults handled since the batch began.
  const std::vector<CardRecord>& batch_cards() const;

  // Table PumpCard (pDb): one row of a card's pump card, looked up by well
  // and time and inserted when absent; joins an open batch. Reports
  // nothing itself: a failure comes back as a Status naming the step.
  Status SavePumpCard(const PumpCardRow& row);

  // The step each Save above ends in, on the loaded settings.
  StoreOutcome StoreIfAbsent(const StoreTable& table, const StoreRow& row);

  // Forgets the loaded settings, so the next operation reads Setting.ini
  // again, and closes and drops every pooled connection.
  void Reset();

 private:
  CardStore StoreCard(const GTDATA& packet, const Figure& card);
  bool OneDatabase() const;

  DbSettings settings_;
  DbConn conn_;
  Reporter* reporter_ = nullptr;
  CardRecord last_card_;
  std::optional<std::vector<CardRecord>> batch_;
};

}  // namespace tervolin

#endif  // TERVOLIN_STORAGE_STORAGE_H_
