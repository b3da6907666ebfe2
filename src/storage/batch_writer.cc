// BatchWriter: opening (connections, the checkpoint thread, the tables it
// needs), the batch's transactions, the wells' parameters, and a card on
// its own as the exports store it.
#include "storage/batch_writer.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/gbk.h"
#include "storage/card_loading_codec.h"
#include "storage/card_text.h"
#include "storage/jingcs_row.h"
#include "storage/pump_card_codec.h"
#include "storage/row_source.h"
#include "storage/storage.h"
#include "storage/store_rows.h"
#include "storage/table_values.h"
#include "storage/texts.h"

namespace tervolin {
namespace {

// Wells per JingCS query: well inside every backend's limit of bound values.
constexpr size_t kWellsPerQuery = 400;
// A batch whose BEGIN waited out the busy time-out tries once more.
constexpr int kBeginTries = 2;

// Gives nullopt for a text that does not parse. The constructor then makes no session from it, and
// Open reports the null pointer as kInvalidArgument.
std::optional<ConnectionInfo> InfoOf(const CString& gbk_text) {
  std::optional<ConnectionInfo> info = ParseConnectionText(GbkToUtf8(gbk_text.str()));
  // A writer is used from one thread at a time.
  if (info) info->one_thread = true;
  return info;
}

std::vector<std::string> Utf8Values(const std::vector<CString>& values) {
  std::vector<std::string> texts;
  texts.reserve(values.size());
  for (const CString& v : values) texts.push_back(GbkToUtf8(v.str()));
  return texts;
}

}  // namespace

// With "cannot begin the batch" and a why of "locked" the text is "cannot begin the batch:
// locked". An empty message has to return early, since front() below needs at least one character.
Status Failed(const std::string& what, const Status& why) {
  const ErrorCode code = why.ok() ? ErrorCode::kDatabase : why.code();
  if (why.message().empty()) return Status(code, what);
  // A transaction's statement comes first in parentheses: "what (COMMIT): ...".
  const char* joint = why.message().front() == '(' ? " " : ": ";
  return Status(code, what + joint + why.message());
}

std::string AsStored(std::string_view utf8) {
  // The cast matters where char is signed: a byte of 0x80 or more would be negative there and pass
  // for ASCII.
  const bool ascii = std::all_of(utf8.begin(), utf8.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii ? std::string(utf8) : GbkToUtf8(Utf8ToGbk(utf8));
}

// figure and curve stay as they were for a card without points; PlanInserts tests PointCount the
// same way before it reads them. made is set last and tells PlanInserts to use these rows instead
// of encoding the card again.
void BatchWriter::EncodeRows(const CardToWrite& c, CardToWrite::Encoded* out) {
  out->packet = Utf8Values(PacketRow(c.packet, c.card.ID).values);
  if (c.card.PointCount >= 1) {
    const CString points(EncodeCard(c.card));
    out->figure = Utf8Values(FigureInsertValues(c.card, &points));
    out->curve = Utf8Values(CurveInsertValues(c.card, &points));
  }
  if (c.pump) out->pump = PumpValues(*c.pump);
  if (c.loading) out->loading = LoadingValues(*c.loading);
  out->made = true;
}

std::vector<std::string> BatchWriter::PumpValues(const PumpCardRow& row) {
  std::vector<std::string> values = PumpCardValues(row);
  // The indexes are positions in what PumpCardValues returns and must follow its order. ID and RQ
  // need the same AsStored that KeysOf gives the pump key, or a lookup would miss the row inserted
  // here.
  for (const size_t text : {0, 1, 7}) values[text] = AsStored(values[text]);  // ID, RQ, Condition
  return values;
}

std::vector<std::string> BatchWriter::LoadingValues(const CardLoadingRow& row) {
  std::vector<std::string> values = CardLoadingValues(row);
  for (const size_t text : {0, 1, 14}) values[text] = AsStored(values[text]);  // ID, RQ, Assumed
  return values;
}

BatchWriter::BatchWriter(const CString& pdb, const CString& pdba) {
  settings_.pDb = pdb;
  settings_.pDba = pdba;
  settings_.loaded = true;
  const std::optional<ConnectionInfo> db = InfoOf(pdb), dba = InfoOf(pdba);
  if (db) db_ = std::make_unique<DbSession>(*db);
  // Stays false when either text fails to parse. A bad pDba thus leaves one_ false and dba_ null,
  // the pair Open tests for.
  one_ = db && dba && PoolKey(*db) == PoolKey(*dba);
  if (dba && !one_) dba_ = std::make_unique<DbSession>(*dba);
  postgres_ = db && db->provider == DbProvider::kPostgres;
  // WriteOne shows no box: the connection's notices are kept as its messages.
  legacy_.set_reporter(&held_);
  legacy_.set_one_thread(true);
}

Status BatchWriter::Open(bool add_missing) {
  if (!db_) return Status::InvalidArgument("the pDb connection text is not valid");
  if (!one_ && !dba_) return Status::InvalidArgument("the pDba connection text is not valid");
  if (Status s = db_->Connect(); !s.ok()) {
    return Failed("cannot connect to the database pDb names", s);
  }
  if (!one_) {
    if (Status s = dba_->Connect(); !s.ok()) {
      return Failed("cannot connect to the database pDba names", s);
    }
  }
  CheckpointApart(*db_, &checkpoint_db_);
  if (!one_) CheckpointApart(*dba_, &checkpoint_dba_);
  Status pumps = CheckPumpTable(add_missing);
  if (pumps.ok()) CheckLoadingTable(add_missing);
  return pumps;
}

void BatchWriter::CheckpointApart(DbSession& session, std::unique_ptr<WalCheckpointer>* out) {
  const ConnectionInfo& info = session.info();
  if (info.provider != DbProvider::kSqlite) return;
  // One value serves both checkpointers; with two SQLite databases Open calls this for pDba last,
  // and its time-out is the one kept.
  busy_timeout_ms_ = info.busy_timeout_ms;
  // Without the thread the writer checkpoints as every connection does.
  std::unique_ptr<WalCheckpointer> started = WalCheckpointer::Start(info.data_source);
  if (!started) return;
  // The log file is cut back to the limit each time the log starts again.
  const std::string cap = "PRAGMA journal_size_limit=" + std::to_string(started->log_limit_bytes());
  // Automatic checkpoints are switched off last, once the thread runs and the size limit is
  // accepted. Any earlier failure leaves the connection checkpointing by itself.
  if (session.Run(cap).ok() && session.Run("PRAGMA wal_autocheckpoint=0").ok()) {
    *out = std::move(started);
  }
}

void BatchWriter::BoundLogs() {
  for (WalCheckpointer* c : {checkpoint_db_.get(), checkpoint_dba_.get()}) {
    if (c) c->BoundLog(busy_timeout_ms_);
  }
}

// Tells both checkpointers, whichever database committed; with two databases CommitBatch calls it
// after each commit.
void BatchWriter::Committed() {
  if (checkpoint_db_) checkpoint_db_->Committed();
  if (checkpoint_dba_) checkpoint_dba_->Committed();
}

Status BatchWriter::BeginOn(Which which) {
  WalCheckpointer* checkpointer =
      which == Which::kDb || one_ ? checkpoint_db_.get() : checkpoint_dba_.get();
  // Comes before BEGIN, so this session has no transaction of its own open while the log is
  // bounded.
  if (checkpointer) checkpointer->BoundLog(busy_timeout_ms_);
  DbSession& session = SessionOf(which);
  for (int attempt = 1;; ++attempt) {
    if (Status reached = session.Connect(); !reached.ok()) {
      return Failed(which == Which::kDb ? "cannot connect to the database pDb names"
                                        : "cannot connect to the database pDba names",
                    reached);
    }
    const Status begun = session.Begin();
    if (begun.ok()) return begun;
    if (begun.code() != ErrorCode::kBusy) return Failed("cannot begin the batch", begun);
    // A busy first attempt (1 of 2) goes round again, connecting anew if need be; a busy second
    // one returns. Any other error has already returned above without a second try.
    if (attempt == kBeginTries) {
      return Failed("the database stayed locked; cannot begin the batch", begun);
    }
  }
}

Status BatchWriter::BeginBatch() {
  if (Status s = BeginOn(Which::kDb); !s.ok()) return s;
  if (one_) return Status::Ok();
  Status s = BeginOn(Which::kDba);
  // Callers do not roll back after a failed begin, so pDb's transaction, already open, must be
  // ended here.
  if (!s.ok()) db_->Rollback();
  return s;
}

void BatchWriter::RollbackBatch() {
  db_->Rollback();
  if (!one_) dba_->Rollback();
}

// Two databases mean two separate commits, pDb's first. If that fails, both are rolled back and
// nothing is stored; if pDba's fails, pDb's rows are already permanent, which is why the two
// messages differ.
Status BatchWriter::CommitBatch() {
  if (Status s = db_->Commit(); !s.ok()) {
    RollbackBatch();
    return Failed("the batch was not committed and nothing of it is stored", s);
  }
  Committed();
  if (one_) return Status::Ok();
  if (Status s = dba_->Commit(); !s.ok()) {
    dba_->Rollback();
    return Failed("the batch's packets and cards are stored, their curves (pDba) are not", s);
  }
  Committed();
  return Status::Ok();
}

// Names are GBK, as are the keys of wells_ and of the result. Wells read once are answered from
// wells_ until ForgetWells, so later changes to JingCS are not seen before that.
Result<std::map<std::string, JingParam>> BatchWriter::Wells(const std::vector<std::string>& wells) {
  std::vector<std::string> missing;
  for (const std::string& w : wells) {
    if (wells_.count(w) == 0 && std::find(missing.begin(), missing.end(), w) == missing.end()) {
      missing.push_back(w);
    }
  }
  // 950 missing wells are read in groups of 400, 400 and 150. Groups read before a failure stay
  // cached.
  for (size_t from = 0; from < missing.size(); from += kWellsPerQuery) {
    const size_t to = std::min(missing.size(), from + kWellsPerQuery);
    std::string sql = "SELECT * FROM JingCS WHERE JingM IN (";
    std::vector<std::string> params;
    for (size_t k = from; k < to; ++k) {
      sql += k == from ? "?" : ", ?";
      params.push_back(GbkToUtf8(missing[k]));
    }
    sql += ")";
    // Inside the loop, so a call answered wholly from the cache does not touch the database.
    if (Status s = db_->Connect(); !s.ok()) return Failed("the database cannot be reached", s);
    DbRows rows;
    if (Status s = db_->Query(sql, params, &rows); !s.ok()) return Failed("cannot read JingCS", s);
    std::map<std::string, JingParam> read;
    for (size_t r = 0; r < rows.rows.size(); ++r) {
      const FetchedRow row(rows, r);
      try {
        const std::string name = row.GetText("JingM").str();
        // read[name] makes the entry first and the row is read straight into it, which is how the
        // fields read before an exception survive.
        ReadJingCsRow(row, read[name]);
      } catch (const DbError&) {
        // As the one-well read: a row that fails part-way keeps what it read.
      }
    }
    // A well without a row gets a default JingParam from read[], and that is cached too, so it is
    // not queried again.
    for (size_t k = from; k < to; ++k) wells_[missing[k]] = read[missing[k]];
  }
  std::map<std::string, JingParam> out;
  for (const std::string& w : wells) out[w] = wells_[w];
  return out;
}

// Runs inside the caller's transaction and leaves the rollback to the caller. The times match
// those LookStored searches by: dly by the plain one, Figure and GTCureData by either. A DELETE
// that matches no row is no error, so a card with nothing stored passes.
Status BatchWriter::DeleteCardRows(const CardKeys& k) {
  const struct {
    Which which;
    const char* sql;
    std::vector<std::string> params;
    bool table;  // the table is there to delete from
  } deletes[] = {
      {Which::kDb, "DELETE FROM dly WHERE ID = ? AND timedata = ?", {k.well, k.plain}, true},
      {Which::kDb, "DELETE FROM Figure WHERE ID = ? AND (RQ = ? OR RQ = ?)",
       {k.well, k.plain, k.padded}, true},
      {Which::kDba, "DELETE FROM GTCureData WHERE 井号 = ? AND (测试时间 = ? OR 测试时间 = ?)",
       {k.well, k.plain, k.padded}, true},
      {Which::kDb, "DELETE FROM PumpCard WHERE ID = ? AND RQ = ?", {k.well, k.padded},
       schema_.pump_cards},
      {Which::kDb, "DELETE FROM CardLoading WHERE ID = ? AND RQ = ?", {k.well, k.padded},
       schema_.card_loadings},
  };
  for (const auto& d : deletes) {
    // A DELETE on an absent table would fail, and with it the whole replacement.
    if (!d.table) continue;
    if (Status s = SessionOf(d.which).Run(d.sql, d.params); !s.ok()) {
      return Failed("cannot remove the card it replaces", s);
    }
  }
  return Status::Ok();
}

CardWritten BatchWriter::WriteOne(const CardToWrite& card) {
  CardWritten out;
  if (!Storable(card.packet, card.card.ID)) {
    out.outcome = CardStore::kSkipped;
    return out;
  }
  if (!CardWritable(card.card)) {
    out.outcome = CardStore::kRefused;
    return out;
  }
  if (card.replace) {
    // The card it replaces goes in a transaction of its own first.
    Status gone = BeginBatch();
    if (gone.ok()) {
      const CardToWrite* one[] = {&card};
      // KeysOf takes a list of cards and the indexes to fill: here the one-element array as a
      // range, and index 0.
      gone = DeleteCardRows(KeysOf({one, one + 1}, {0}).front());
      if (!gone.ok()) {
        // Only a failed delete needs this: BeginBatch and CommitBatch clean up after their own
        // failures.
        RollbackBatch();
      } else if (Status committed = CommitBatch(); !committed.ok()) {
        gone = Failed("the card it replaces could not be removed", committed);
      }
    }
    if (!gone.ok()) {
      out.messages.push_back(gone.message());
      out.outcome = CardStore::kFailed;
      out.error = gone.code();
      return out;
    }
  }
  std::optional<StoreRow> pump;
  // Without the table the pump card is left out and the card itself is still stored, as
  // PlanInserts does for a batch.
  if (card.pump && schema_.pump_cards) pump = PumpCardStoreRow(*card.pump);
  std::optional<StoreRow> loading;
  if (card.loading && schema_.card_loadings) loading = CardLoadingStoreRow(*card.loading);
  BoundLogs();
  // pump and loading live in this function's optionals, so the pointers hold for the whole call;
  // null means there is no such row to store.
  const CardRowsEnd end =
      StoreCardRows(legacy_, settings_, one_, card.packet, card.card, pump ? &*pump : nullptr,
                    loading ? &*loading : nullptr);
  Committed();
  for (const CString& box : held_.boxes()) out.messages.push_back(GbkToUtf8(box.str()));
  // Emptied for the next card, whose messages would otherwise repeat these.
  held_.Clear();
  if (end.failed != nullptr) {
    out.outcome = CardStore::kFailed;
    out.error =
        end.failure == StoreFailure::kConnect ? ErrorCode::kUnavailable : ErrorCode::kDatabase;
    for (const CString& box : FailureBoxes(*end.failed, end.failure)) {
      out.messages.push_back(GbkToUtf8(box.str()));
    }
    return out;
  }
  // Failures have returned above, so any outcome but kStored is reported as already stored.
  out.outcome = end.outcome == CardStore::kStored ? CardStore::kStored : CardStore::kAlreadyStored;
  return out;
}

}  // namespace tervolin
