// IngestPipeline::Storer: one thread that stores the batches in order.
#include "cli/ingest_storer.h"

#include <utility>

namespace tervolin::app {

// Runs one thread that waits for a batch's analysis job, stores the batch and marks it stored.
// Push enters a batch in two queues: flight_ owns it until Settle reports it, to_store_ only
// points to it until Loop takes it. Queues and stored flag are shared under mu_, and changed_
// wakes both sides.
IngestPipeline::Storer::Storer(WorkerPool& pool, std::function<void(Batch&)> store)
    : pool_(pool), store_(std::move(store)), thread_([this] { Loop(); }) {}

void IngestPipeline::Storer::Loop() {
  bool failing = false;  // nothing more is stored after a failure
  MutexLock lock(&mu_);
  for (;;) {
    lock.Wait(changed_, [this]() TERVOLIN_NO_THREAD_SAFETY_ANALYSIS {
      // Runs with mu_ held (MutexLock::Wait).
      return closing_ || !to_store_.empty();
    });
    // Empty here means closing_ is set, so what was pushed before Stop is still stored.
    if (to_store_.empty()) return;
    Batch* batch = to_store_.front();
    to_store_.pop_front();
    lock.Unlock();
    // Waiting and storing run unlocked so that Push and Settle can go on; flight_ keeps the batch
    // alive until stored is set.
    if (batch->job) pool_.Wait(batch->job);
    std::exception_ptr failed;
    if (!failing) {
      try {
        store_(*batch);
      } catch (...) {
        failed = std::current_exception();
      }
    }
    lock.Lock();
    if (failed) {
      failing = true;
      failure_ = failed;
    }
    // Set after a failure too, else Settle would wait for this batch for ever.
    batch->stored = true;
    changed_.notify_all();
  }
}

void IngestPipeline::Storer::Push(std::unique_ptr<Batch> batch) {
  {
    MutexLock lock(&mu_);
    to_store_.push_back(batch.get());
    flight_.push_back(std::move(batch));
  }
  changed_.notify_all();
}

void IngestPipeline::Storer::Settle(size_t unstored, const std::function<void(Batch&)>& report) {
  MutexLock lock(&mu_);
  for (;;) {
    while (!flight_.empty() && flight_.front()->stored) {
      if (failure_) std::rethrow_exception(failure_);
      std::unique_ptr<Batch> done = std::move(flight_.front());
      flight_.pop_front();
      lock.Unlock();
      report(*done);
      lock.Lock();
    }
    // With unstored 2, two batches may stay in flight; with 0, flight_ must be empty.
    if (flight_.size() <= unstored) return;
    lock.Wait(changed_, [this]() TERVOLIN_NO_THREAD_SAFETY_ANALYSIS {
      // Runs with mu_ held (MutexLock::Wait).
      return flight_.empty() || flight_.front()->stored;
    });
  }
}

void IngestPipeline::Storer::Stop() {
  {
    MutexLock lock(&mu_);
    closing_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

}  // namespace tervolin::app
