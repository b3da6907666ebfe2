// StoreBatch: for a host that stores its cards through the exports, many
// of them in one transaction; code that stores cards itself uses
// CardWriter (tervolin/card_writer.h), which shares no state with the
// exports and takes cards from many threads. Without a batch every
// card that GTCL_DLL (or drawmsg_DLL) stores commits on its own, its
// packet, card and curve together. Inside a batch the cards' rows become
// durable only when Commit succeeds, and one commit costs one disk flush
// for all of them.
//
//   tervolin::StoreBatch batch;
//   if (!batch.Begin().ok()) ...;           // cannot reach the database
//   for (...) GTCL_DLL(&packet, card);      // each card: LastCardStore()
//   tervolin::Status s = batch.Commit();    // ok: every kStored row is stored
//   if (!s.ok()) { /* nothing of the batch is stored: store card by card */ }
//
// The batch runs on the library's own connections (Setting.ini's pDb and
// pDba), so it follows the exports' rule: one thread, one call at a time.
// Only one batch is open at a time. On SQLite the open batch holds the
// database's write lock, and other processes' stores wait for it up to
// their 5 s busy time-out: keep a batch to a few seconds of work. Texts
// are UTF-8.
#ifndef TERVOLIN_STORE_BATCH_H_
#define TERVOLIN_STORE_BATCH_H_

#include <string>
#include <vector>

#include "tervolin/status.h"
#include "tervolin/visibility.h"

namespace tervolin {

// What became of one card's stores (dly, Figure, GTCureData).
enum class CardStore {
  kStored,         // a row of it was inserted now; inside a batch, once it commits
  kAlreadyStored,  // all its rows were there already
  kSkipped,        // nothing to store: unknown well (" ") or a time byte out of range
  kRefused,        // a number of it is not finite: refused with a box, nothing stored
  kFailed,         // a store failed (box and log); nothing of the card is stored
};

struct StoredCard {
  std::string well;  // the card's ID
  std::string time;  // the card's RQ
  CardStore outcome = CardStore::kSkipped;
};

// The card the last GTCL_DLL (or drawmsg_DLL) of this process stored or
// tried to; kSkipped with empty texts before the first.
TERVOLIN_EXPORT StoredCard LastCardStore();

class StoreBatch {
 public:
  StoreBatch() = default;
  // Rolls back a batch that was begun and neither committed nor rolled back.
  TERVOLIN_EXPORT ~StoreBatch();
  StoreBatch(const StoreBatch&) = delete;
  StoreBatch& operator=(const StoreBatch&) = delete;

  // Opens the batch: a transaction on pDb, and on pDba when it names
  // another database. kInvalidArgument when a batch is open already (this
  // one or another), kDatabase when a database cannot be reached or
  // refuses (a lock held past the busy time-out among them).
  TERVOLIN_EXPORT Status Begin();

  // Makes the batch's rows durable. On failure nothing of the batch is
  // stored, with one exception the message names: when pDba is another
  // database and only its commit failed, the packets and cards are stored
  // without their curves. Either way the batch is closed.
  TERVOLIN_EXPORT Status Commit();

  // Discards everything the batch stored. kInvalidArgument when it is not open.
  TERVOLIN_EXPORT Status Rollback();

  bool open() const { return open_; }

  // The cards stored since Begin, in call order; after Commit or Rollback
  // the batch's last cards stay readable here.
  TERVOLIN_EXPORT std::vector<StoredCard> cards() const;

 private:
  bool open_ = false;
  std::vector<StoredCard> cards_;  // filled when the batch closes
};

}  // namespace tervolin

#endif  // TERVOLIN_STORE_BATCH_H_
