// Storage's batch: one transaction per database around many cards' stores.
#include "platform/gbk.h"
#include "storage/storage.h"

namespace tervolin {
namespace {

// Why a transaction could not begin or commit, for a person (UTF-8). The
// connection text never appears: it may hold a password.
std::string Reason(const DbConn& conn, const char* which) {
  std::string text = std::string(which) + " (" + conn.failed_statement().str() + "): ";
  return text + GbkToUtf8(conn.last_error().str());
}

}  // namespace

Status Storage::BeginBatch() {
  if (batch_) return Status::InvalidArgument("a batch is open already");
  LoadSettings();
  // Errors come back in the Status: the connection's boxes are kept from the user.
  CollectingReporter kept;
  const ScopedReporter quiet(conn_, &kept);
  Status status;
  const bool one = OneDatabase();
  for (const CString* text : {&settings_.pDb, &settings_.pDba}) {
    if (text == &settings_.pDba && one) break;
    const DbConn::Begun begun = conn_.Begin(*text);
    if (begun == DbConn::Begun::kConnectFailed) {
      status =
          Status::Database(text == &settings_.pDb ? "cannot connect to the database pDb names"
                                                  : "cannot connect to the database pDba names");
    } else if (begun == DbConn::Begun::kStatementFailed) {
      status = Status::Database(Reason(conn_, "cannot begin the batch"));
    }
    if (!status.ok()) {
      if (text == &settings_.pDba) conn_.Rollback(settings_.pDb);
      break;
    }
  }
  if (status.ok()) batch_.emplace();
  return status;
}

Status Storage::CommitBatch() {
  if (!batch_) return Status::InvalidArgument("no batch is open");
  const bool one = OneDatabase();
  // Errors come back in the Status: the connection's boxes are kept from the user.
  CollectingReporter kept;
  const ScopedReporter quiet(conn_, &kept);
  Status status;
  if (!conn_.Commit(settings_.pDb)) {
    status =
        Status::Database(Reason(conn_, "the batch was not committed and nothing of it is stored"));
    conn_.Rollback(settings_.pDb);
    if (!one) conn_.Rollback(settings_.pDba);
  } else if (!one && !conn_.Commit(settings_.pDba)) {
    status = Status::Database(
        Reason(conn_, "the batch's packets and cards are stored, their curves (pDba) are not"));
    conn_.Rollback(settings_.pDba);
  }
  batch_.reset();
  return status;
}

void Storage::RollbackBatch() {
  if (!batch_) return;
  conn_.Rollback(settings_.pDb);
  if (!OneDatabase()) conn_.Rollback(settings_.pDba);
  batch_.reset();
}

const std::vector<CardRecord>& Storage::batch_cards() const {
  static const std::vector<CardRecord> kNone;
  return batch_ ? *batch_ : kNone;
}

}  // namespace tervolin
