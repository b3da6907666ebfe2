// BatchWriter: the engine of tervolin::CardWriter. Its own connection
// object (pooled per database, never the library's), every box held and
// handed back as a message, nothing logged.
#ifndef TERVOLIN_STORAGE_BATCH_WRITER_H_
#define TERVOLIN_STORAGE_BATCH_WRITER_H_

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <set>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "platform/reporter.h"
#include "storage/db_conn.h"
#include "storage/db_settings.h"
#include "storage/wal_checkpointer.h"
#include "tervolin/card_writer.h"
#include "tervolin/status.h"

namespace tervolin {

class BatchWriter {
 public:
  // A table's key columns, and the keys a lookup finds.
  struct Lookup;
  using Key = std::pair<std::string, std::string>;  // (well, time), GBK
  using KeyRef = std::pair<const CString*, const CString*>;
  struct KeyHash {
    size_t operator()(const Key& key) const {
      const size_t well = std::hash<std::string>()(key.first);
      return well ^ (std::hash<std::string>()(key.second) + 0x9e3779b97f4a7c15ULL + (well << 6) +
                     (well >> 2));
    }
  };
  // Thousands of keys a batch: hashed, not ordered.
  using KeySet = std::unordered_set<Key, KeyHash>;
  // Find's statements, made once per table and number of keys.
  using ProbeTexts = std::map<std::tuple<const Lookup*, size_t, bool>, CString>;

  // pDb and pDba as GBK connection texts.
  BatchWriter(const CString& pdb, const CString& pdba);

  // Connects to both databases and checks (and, when asked, completes)
  // the PumpCard table.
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
  bool unreachable() const { return unreachable_; }

  // The values of the card's rows, as WriteBatch binds them.
  static void EncodeRows(const CardToWrite& card, CardToWrite::Encoded* out);

 private:
  Status Begin(const CString& connection);
  // SQLite: the log copied back on a thread of the writer's own rather
  // than by the commit that fills it.
  void CheckpointApart(const CString& connection, std::unique_ptr<WalCheckpointer>* out);
  WalCheckpointer* CheckpointerOf(const CString& connection) const;
  void Committed();
  // Which of keys the lookup's table holds, into out (no columns).
  Status LookRows(const Lookup& lookup, const std::vector<KeyRef>& keys, KeySet* out);
  Status CheckPumpTable(bool add_missing);
  void CheckLoadingTable(bool add_missing);
  // The card's CardLoading row deleted and stored anew, inside the
  // caller's transaction.
  Status ReplaceLoadingRow(const CardLoadingRow& row);
  // Deletes the rows stored under the card's well and time (its test
  // time plain and padded), inside the caller's transaction.
  Status DeleteCardRows(const CardToWrite& card, const CString& plain, const CString& padded);
  std::string Reason(const char* what);
  std::vector<std::string> TakeMessages();

  CollectingReporter held_;  // before conn_, which reports to it
  DbConn conn_;
  DbSettings settings_;
  bool one_ = true;
  bool postgres_ = false;
  bool unreachable_ = false;
  SchemaCheck schema_;
  std::map<std::string, JingParam> wells_;  // by GBK name
  ProbeTexts probe_texts_;
  std::unique_ptr<WalCheckpointer> checkpoint_db_, checkpoint_dba_;
  int busy_timeout_ms_ = 5000;
};

}  // namespace tervolin

#endif  // TERVOLIN_STORAGE_BATCH_WRITER_H_
