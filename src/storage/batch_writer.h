// BatchWriter: the engine of tervolin::CardWriter. Connections of its own
// (DbSession, UTF-8 and Status inside), nothing shown, nothing logged. A
// card stored on its own (WriteOne) goes the exports' way, through DbConn,
// whose boxes it hands back as messages.
//
// A batch goes in named steps: the cards sorted (skipped, refused,
// storable), their keys made once, the transaction begun, the cards they
// replace deleted, what is stored looked up under the lock, the inserts
// planned, run, and committed.
#ifndef TERVOLIN_STORAGE_BATCH_WRITER_H_
#define TERVOLIN_STORAGE_BATCH_WRITER_H_

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/reporter.h"
#include "storage/db_conn.h"
#include "storage/db_session.h"
#include "storage/db_settings.h"
#include "storage/store_if_absent.h"
#include "storage/wal_checkpointer.h"
#include "tervolin/card_writer.h"
#include "tervolin/status.h"

namespace tervolin {

class BatchWriter {
 public:
  // A table's key columns, and the keys a lookup finds.
  struct Lookup;
  // (well, time) as the database holds them (UTF-8).
  using Key = std::pair<std::string, std::string>;
  using KeyRef = std::pair<const std::string*, const std::string*>;
  struct KeyHash {
    size_t operator()(const Key& key) const {
      const size_t well = std::hash<std::string>()(key.first);
      return well ^ (std::hash<std::string>()(key.second) + 0x9e3779b97f4a7c15ULL + (well << 6) +
                     (well >> 2));
    }
  };
  // Thousands of keys a batch: hashed, not ordered.
  using KeySet = std::unordered_set<Key, KeyHash>;
  // Statements made once per table and size.
  using ProbeTexts = std::map<std::tuple<const Lookup*, size_t>, std::string>;
  using InsertTexts = std::map<std::pair<const std::string*, size_t>, std::string>;

  // pDb and pDba as GBK connection texts.
  BatchWriter(const CString& pdb, const CString& pdba);

  // Connects to both databases and checks (and, when asked, completes)
  // the PumpCard and CardLoading tables. kInvalidArgument for a text that
  // does not parse, kUnavailable for a database that cannot be reached.
  Status Open(bool add_missing);
  const SchemaCheck& schema() const { return schema_; }

  Result<std::vector<CardFound>> Find(const std::vector<CardKey>& keys);
  Result<std::map<std::string, JingParam>> Wells(const std::vector<std::string>& wells);
  void ForgetWells() { wells_.clear(); }

  Result<std::vector<CardWritten>> WriteBatch(const std::vector<const CardToWrite*>& cards);
  CardWritten WriteOne(const CardToWrite& card);
  Status UpdateAnalysis(const CardToWrite& card);
  // claim (may be null): the caller's statement in the same transaction
  // after the updates, which commits only when it returns a row; *claimed
  // says whether it did.
  using ClaimMaker = std::function<CardWriter::Claim(const std::vector<Status>& outcomes)>;
  Result<std::vector<Status>> UpdateAnalyses(const std::vector<const CardToWrite*>& cards,
                                             const ClaimMaker* claim = nullptr,
                                             bool* claimed = nullptr);

  // The values of the card's rows (UTF-8), as WriteBatch binds them.
  static void EncodeRows(const CardToWrite& card, CardToWrite::Encoded* out);
  // A pump card's and a loading row's values (their codecs' texts as the
  // database holds them, see AsStored).
  static std::vector<std::string> PumpValues(const PumpCardRow& row);
  static std::vector<std::string> LoadingValues(const CardLoadingRow& row);

  // A card's keys as the database holds them, made once per batch.
  struct CardKeys {
    std::string well, plain, padded;  // the card's well, its time plain and padded
    std::string rq;                   // the card's own time text
    std::optional<Key> pump;          // of its pump card, when it has one
    std::optional<Key> loading;       // of its loading row, when it has one
  };

 private:
  struct Stored;
  struct Plan;
  class Finding;
  enum class Which { kDb, kDba };  // pDb's database, pDba's
  DbSession& SessionOf(Which which) { return which == Which::kDb || one_ ? *db_ : *dba_; }
  DbSession& SessionOf(CString DbSettings::*setting) {
    return SessionOf(setting == &DbSettings::pDba ? Which::kDba : Which::kDb);
  }

  // SQLite: the log copied back on a thread of the writer's own rather
  // than by the commit that fills it.
  void CheckpointApart(DbSession& session, std::unique_ptr<WalCheckpointer>* out);
  void BoundLogs();
  void Committed();
  Status CheckPumpTable(bool add_missing);
  void CheckLoadingTable(bool add_missing);

  // The transaction(s) of a batch: on pDb, and on pDba when it is another
  // database; a busy BEGIN is tried once more. Rollback ends both.
  Status BeginBatch();
  Status BeginOn(Which which);
  void RollbackBatch();
  Status CommitBatch();

  // WriteBatch's steps.
  std::vector<size_t> Sort(const std::vector<const CardToWrite*>& cards,
                           std::vector<CardWritten>* written) const;
  static std::vector<CardKeys> KeysOf(const std::vector<const CardToWrite*>& cards,
                                      const std::vector<size_t>& storable);
  Status DeleteReplaced(const std::vector<const CardToWrite*>& cards,
                        const std::vector<size_t>& storable, const std::vector<CardKeys>& keys);
  // The storable cards in one transaction (two where pDba is another
  // database); trust_find: cards Find found none of are not looked up.
  Status WriteStorable(const std::vector<const CardToWrite*>& cards,
                       const std::vector<size_t>& storable, const std::vector<CardKeys>& keys,
                       bool trust_find, std::vector<CardWritten>* written);
  // What is stored of the cards' keys (with trust_find, but for cards
  // Find found none of).
  Result<Stored> LookStored(const std::vector<const CardToWrite*>& cards,
                            const std::vector<size_t>& storable,
                            const std::vector<CardKeys>& keys, bool trust_find);
  Plan PlanInserts(const std::vector<const CardToWrite*>& cards,
                   const std::vector<size_t>& storable, const std::vector<CardKeys>& keys,
                   const Stored& stored, std::vector<CardWritten>* written) const;
  Status RunInserts(Plan& plan);
  // Rows by multi-row inserts of the one-row insert `one` on which's database.
  Status InsertRows(Which which, const std::string& one,
                    std::vector<std::vector<std::string>>& rows, const char* duplicate_why,
                    const char* failed_why);

  // UpdateAnalyses' steps.
  Result<std::vector<char>> FindFigures(const std::vector<const CardToWrite*>& cards,
                                        std::vector<Status>* outcomes);
  Status UpdateFigures(const std::vector<const CardToWrite*>& cards,
                       const std::vector<char>& found);
  Status ReplacePumpCards(const std::vector<const CardToWrite*>& cards,
                          const std::vector<char>& found);
  Status ReplaceLoadingRows(const std::vector<const CardToWrite*>& cards,
                            const std::vector<char>& found);

  // Which of keys the lookup's table holds, into out (no columns).
  Status LookRows(const Lookup& lookup, const std::vector<KeyRef>& keys, KeySet* out);
  // The card's CardLoading row deleted and stored anew, inside the
  // caller's transaction.
  Status ReplaceLoadingRow(const CardLoadingRow& row);
  // Deletes the rows stored under the card's well and time (its test
  // time plain and padded), inside the caller's transaction.
  Status DeleteCardRows(const CardKeys& keys);
  const std::string& InsertText(const std::string& one, size_t rows);

  DbSettings settings_;  // the GBK texts, for WriteOne
  std::unique_ptr<DbSession> db_, dba_;  // dba_ null when pDba names pDb's database
  bool one_ = true;
  bool postgres_ = false;
  SchemaCheck schema_;
  std::map<std::string, JingParam> wells_;  // by GBK name
  ProbeTexts probe_texts_;
  InsertTexts insert_texts_;
  // What a one-row insert names, for PostgreSQL's COPY of its rows: the
  // table, its columns, and which of them store an empty text as NULL.
  struct CopyTarget {
    std::string table;
    std::vector<std::string> columns;
    std::vector<bool> null_if_empty;
  };
  static CopyTarget CopyTargetOf(const std::string& insert);
  std::map<const std::string*, CopyTarget> copy_targets_;  // by one-row insert
  std::unique_ptr<WalCheckpointer> checkpoint_db_, checkpoint_dba_;
  int busy_timeout_ms_ = 5000;
  // WriteOne only: the exports' store, its boxes held.
  CollectingReporter held_;  // before legacy_, which reports to it
  DbConn legacy_;
};

// Where a step of the writer failed: what it was doing, then why, with the
// code of why (kDatabase where why has none).
Status Failed(const std::string& what, const Status& why);

// A text the database holds as the host's GBK would give it back: UTF-8
// without a GBK form becomes '?' as a round trip through GBK makes it
// (ASCII, nearly every text, as it is).
std::string AsStored(std::string_view utf8);

}  // namespace tervolin

#endif  // TERVOLIN_STORAGE_BATCH_WRITER_H_
