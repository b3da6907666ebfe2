// AnswerPool.
#include "serve/answer_pool.h"

namespace tervolin::serve {

AnswerPool::AnswerPool(int workers, Answer answer) : answer_(std::move(answer)) {
  for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

AnswerPool::~AnswerPool() { Close(); }

void AnswerPool::Ask(const std::string& target, Done done) {
  {
    MutexLock lock(&mu_);
    if (!closed_) {
      // Only the first request for a target queues it; later ones add their done to the same
      // entry, which lives until the answer is handed out. Three requests for one target give one
      // queue_ item and three callbacks.
      auto [it, fresh] = waiting_.try_emplace(target);
      it->second.push_back(std::move(done));
      if (fresh) {
        queue_.push_back(target);
        wake_.notify_one();
      }
      return;
    }
  }
  done(std::make_shared<const Reply>(TextReply(503, "the viewer is stopping")));
}

void AnswerPool::Close() {
  // Callbacks are gathered under mu_ but called after its release, so a done that calls Ask does
  // not deadlock.
  std::vector<Done> dropped;
  {
    MutexLock lock(&mu_);
    if (closed_ && workers_.empty()) return;
    closed_ = true;
    // Targets a worker has taken have left queue_, so their callbacks stay in waiting_ for that
    // worker.
    for (const std::string& target : queue_) {
      auto it = waiting_.find(target);
      for (Done& d : it->second) dropped.push_back(std::move(d));
      waiting_.erase(it);
    }
    queue_.clear();
    wake_.notify_all();
  }
  const auto stopping = std::make_shared<const Reply>(TextReply(503, "the viewer is stopping"));
  for (Done& d : dropped) d(stopping);
  // Joined without mu_, which the workers need to finish.
  for (std::thread& t : workers_) t.join();
  workers_.clear();
}

void AnswerPool::Work() {
  MutexLock lock(&mu_);
  for (;;) {
    // Runs with mu_ held, inside the wait.
    lock.Wait(wake_, [this]() TERVOLIN_NO_THREAD_SAFETY_ANALYSIS {
      return closed_ || !queue_.empty();
    });
    if (queue_.empty()) return;  // closed
    const std::string target = std::move(queue_.front());
    queue_.pop_front();
    lock.Unlock();
    std::shared_ptr<const Reply> reply;
    try {
      reply = answer_(target);
    } catch (const std::exception&) {
      reply = std::make_shared<const Reply>(TextReply(500, "internal error"));
    }
    lock.Lock();
    // Whoever asked while it was being answered gets the same reply.
    std::vector<Done> done = std::move(waiting_[target]);
    // Erased under the same lock as the move, so the next Ask for target queues it anew.
    waiting_.erase(target);
    lock.Unlock();
    for (Done& d : done) d(reply);
    lock.Lock();
  }
}

}  // namespace tervolin::serve
