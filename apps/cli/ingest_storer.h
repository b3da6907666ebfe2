// IngestPipeline::Storer, the pipeline's store thread: batches are handed
// to it in input order, each stored once its analysis is done, one at a
// time, and reported on the caller's thread in the same order.
#ifndef TERVOLIN_APPS_CLI_INGEST_STORER_H_
#define TERVOLIN_APPS_CLI_INGEST_STORER_H_

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

#include "cli/ingest_batch.h"
#include "tervolin/thread_annotations.h"

namespace tervolin::app {

class IngestPipeline::Storer {
 public:
  // store runs on the thread, for one batch at a time; a batch it throws
  // for ends the storing (later batches are reported unstored) and Settle
  // rethrows.
  Storer(WorkerPool& pool, std::function<void(Batch&)> store);
  ~Storer() { Stop(); }
  Storer(const Storer&) = delete;
  Storer& operator=(const Storer&) = delete;

  // Hands the batch over; Settle reports it once it is stored.
  void Push(std::unique_ptr<Batch> batch) TERVOLIN_EXCLUDES(mu_);

  // On the caller's thread: reports the stored batches in order (report
  // runs without the lock) until at most `unstored` remain in flight.
  void Settle(size_t unstored, const std::function<void(Batch&)>& report) TERVOLIN_EXCLUDES(mu_);

  // Stores what was handed over, then ends the thread. Idempotent.
  void Stop() TERVOLIN_EXCLUDES(mu_);

 private:
  void Loop() TERVOLIN_EXCLUDES(mu_);

  WorkerPool& pool_;
  const std::function<void(Batch&)> store_;
  Mutex mu_;
  std::condition_variable changed_;
  // Taken and not reported yet, in input order; to_store_ the part not
  // stored yet.
  std::deque<std::unique_ptr<Batch>> flight_ TERVOLIN_GUARDED_BY(mu_);
  std::deque<Batch*> to_store_ TERVOLIN_GUARDED_BY(mu_);
  bool closing_ TERVOLIN_GUARDED_BY(mu_) = false;
  std::exception_ptr failure_ TERVOLIN_GUARDED_BY(mu_);
  std::thread thread_;  // last: started once the rest is made
};

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_CLI_INGEST_STORER_H_
