// WorkerPool: steps handed out one at a time from the oldest job.
#include "cli/worker_pool.h"

namespace tervolin::app {

// Shares the steps of queued jobs among fixed threads. Start queues a job and wakes the workers,
// Work takes one step at a time under the mutex and runs it unlocked, and Wait sleeps until done
// reaches n. The queue and both counters are touched only under that mutex.
struct WorkerPool::Job {
  std::function<void(size_t)> task;
  size_t n = 0;
  size_t next = 0;  // under the pool's mutex
  size_t done = 0;  // likewise
  std::condition_variable finished;
};

WorkerPool::WorkerPool(size_t threads) {
  if (threads == 0) threads = 1;
  for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

std::shared_ptr<WorkerPool::Job> WorkerPool::Start(size_t n, std::function<void(size_t)> task) {
  auto job = std::make_shared<Job>();
  job->task = std::move(task);
  job->n = n;
  if (n == 0) return job;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(job);
  }
  // As many workers as the job has steps: a few lookups wake a few.
  if (n >= threads_.size()) {
    wake_.notify_all();
  } else {
    for (size_t i = 0; i < n; ++i) wake_.notify_one();
  }
  return job;
}

void WorkerPool::Wait(const std::shared_ptr<Job>& job) {
  std::unique_lock<std::mutex> lock(mutex_);
  job->finished.wait(lock, [&] { return job->done == job->n; });
}

void WorkerPool::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
    // Queued jobs are finished even when the pool is stopping.
    if (jobs_.empty()) return;  // stopping, nothing left
    std::shared_ptr<Job> job = jobs_.front();
    const size_t step = job->next++;
    // Leaves the queue once its last step is handed out; the shared pointers keep it alive while
    // steps still run.
    if (job->next == job->n) jobs_.pop_front();
    lock.unlock();
    job->task(step);
    lock.lock();
    if (++job->done == job->n) job->finished.notify_all();
  }
}

}  // namespace tervolin::app
