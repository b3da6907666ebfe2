// StoreBatch and LastCardStore over the library's one Storage.
#include "tervolin/store_batch.h"

#include "interface/library.h"
#include "platform/gbk.h"

namespace tervolin {
namespace {

StoredCard ToStoredCard(const CardRecord& record) {
  return {GbkToUtf8(record.well.str()), GbkToUtf8(record.time.str()), record.outcome};
}

}  // namespace

StoredCard LastCardStore() { return ToStoredCard(Lib().storage.last_card()); }

StoreBatch::~StoreBatch() {
  // A batch still open here, as after an early return, is rolled back; Commit and Rollback clear
  // open_ first, so a finished batch is left alone.
  if (open_) Lib().storage.RollbackBatch();
}

Status StoreBatch::Begin() {
  if (open_) return Status::InvalidArgument("this batch is open already");
  Status status = Lib().storage.BeginBatch();
  if (status.ok()) {
    open_ = true;
    // Cleared only on success: a refused Begin keeps the previous batch's cards readable.
    cards_.clear();
  }
  return status;
}

Status StoreBatch::Commit() {
  if (!open_) return Status::InvalidArgument("the batch is not open");
  // Copied while open_ is still true: cards() then reads the storage's list, whereas once open_ is
  // false it would only hand back the old cards_.
  cards_ = cards();
  open_ = false;
  return Lib().storage.CommitBatch();
}

Status StoreBatch::Rollback() {
  if (!open_) return Status::InvalidArgument("the batch is not open");
  cards_ = cards();
  open_ = false;
  Lib().storage.RollbackBatch();
  return Status::Ok();
}

std::vector<StoredCard> StoreBatch::cards() const {
  if (!open_) return cards_;
  std::vector<StoredCard> out;
  for (const CardRecord& record : Lib().storage.batch_cards()) out.push_back(ToStoredCard(record));
  return out;
}

}  // namespace tervolin
