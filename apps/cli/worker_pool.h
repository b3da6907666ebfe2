// A fixed set of worker threads that run the steps of a job (task(0) ..
// task(n-1)) in any order, while the thread that started the job does
// other work until it waits for it.
#ifndef TERVOLIN_APPS_CLI_WORKER_POOL_H_
#define TERVOLIN_APPS_CLI_WORKER_POOL_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tervolin::app {

class WorkerPool {
 public:
  explicit WorkerPool(size_t threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  struct Job;
  // Starts task(i) for every i < n; the task must not throw.
  std::shared_ptr<Job> Start(size_t n, std::function<void(size_t)> task);
  // Until every step of job has run.
  void Wait(const std::shared_ptr<Job>& job);

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Job>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_CLI_WORKER_POOL_H_
