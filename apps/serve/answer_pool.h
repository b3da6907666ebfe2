// AnswerPool: the viewer's workers. The server's event loop hands every
// request it has read to the pool and goes on with other connections, so
// a slow page (or a slow client) never holds up a picture. Requests for
// the same target that arrive while one is being answered wait for that
// answer instead of reading the database again: five people opening the
// wells page at once cost one read.
#ifndef TERVOLIN_APPS_SERVE_ANSWER_POOL_H_
#define TERVOLIN_APPS_SERVE_ANSWER_POOL_H_

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "serve/reply.h"
#include "tervolin/thread_annotations.h"

namespace tervolin::serve {

class AnswerPool {
 public:
  using Answer = std::function<std::shared_ptr<const Reply>(const std::string& target)>;
  // Called on a worker thread (or in Close) with the reply for target.
  using Done = std::function<void(std::shared_ptr<const Reply>)>;

  AnswerPool(int workers, Answer answer);
  ~AnswerPool();  // Close()
  AnswerPool(const AnswerPool&) = delete;
  AnswerPool& operator=(const AnswerPool&) = delete;

  // Answers target and calls done with the reply, once.
  void Ask(const std::string& target, Done done) TERVOLIN_EXCLUDES(mu_);

  // Takes no more work: every request still queued gets a 503 at once,
  // those being answered finish, and the workers end.
  void Close() TERVOLIN_EXCLUDES(mu_);

 private:
  void Work() TERVOLIN_EXCLUDES(mu_);

  Answer answer_;
  Mutex mu_;
  std::condition_variable wake_;
  bool closed_ TERVOLIN_GUARDED_BY(mu_) = false;
  std::deque<std::string> queue_ TERVOLIN_GUARDED_BY(mu_);  // targets not yet taken
  // By target, queued or running.
  std::map<std::string, std::vector<Done>> waiting_ TERVOLIN_GUARDED_BY(mu_);
  std::vector<std::thread> workers_;  // made and joined by the owner's thread
};

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_ANSWER_POOL_H_
