// AnswerCache: the wells page's answers (page, JSON, CSV) kept, each
// compressed once, until the field changes: a commit to the database (by
// any other connection: ingest, import), a change of GT.cfg, or the
// clock's minute (the page shows the clock, and cards up to a day ahead of
// it come into view as it moves). Reading the whole field costs far more
// than checking whether it changed, and every engineer opens the wells
// page first.
//
// A request never waits for a rebuild while the kept answer is young
// enough: one thread of the cache's own checks the field every few tenths
// of a second and makes the answers asked for in the last two minutes
// anew when it changed, once per change however many requests come
// meanwhile (those waited for first), and a request is answered from
// the last answer as long as that one was known current no longer than
// max_age ago. Only when the answers fall further behind (a rebuild
// slower than max_age, or the first request for a key) does a request
// wait, and then for the one rebuild under way.
#ifndef TERVOLIN_APPS_SERVE_ANSWER_CACHE_H_
#define TERVOLIN_APPS_SERVE_ANSWER_CACHE_H_

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "serve/reply.h"
#include "tervolin/database.h"
#include "tervolin/status.h"
#include "tervolin/thread_annotations.h"

namespace tervolin::serve {

// What changes whenever the field's cards could have: SQLite's
// data_version (it moves when another connection commits) or PostgreSQL's
// write (or, on a standby, replay) position, read on a connection of the
// stamp's own; plus GT.cfg's
// time and size. An error when it cannot be read (then nothing is kept).
class FieldStamp {
 public:
  Result<std::string> Read() TERVOLIN_EXCLUDES(mu_);

 private:
  Mutex mu_;
  std::unique_ptr<Database> db_ TERVOLIN_GUARDED_BY(mu_);
};

class AnswerCache {
 public:
  using Clock = std::chrono::steady_clock;
  // The field's stamp (with whatever else makes answers differ, such as
  // the minute); an error when it cannot be read.
  using StampFunction = std::function<Result<std::string>()>;
  // Makes an answer for the stamp it is made under ("" when the stamp
  // could not be read): answers made under the same stamp may share what
  // they read.
  using Make = std::function<Reply(const std::string& stamp)>;

  // Answers are at most max_age behind the field (as long as a rebuild
  // takes less); the field is checked every poll, by default max_age / 4
  // (at most every 0.5 s, at least every 20 ms), and whenever a request
  // waits.
  AnswerCache(StampFunction stamp, std::chrono::milliseconds max_age,
              std::optional<std::chrono::milliseconds> poll = std::nullopt);
  ~AnswerCache();  // stops the rebuilding thread
  AnswerCache(const AnswerCache&) = delete;
  AnswerCache& operator=(const AnswerCache&) = delete;

  // The reply for key: the kept one while it is young enough, else the
  // next one made. make() makes it, on the cache's thread (the last
  // request's make for a key is the one kept): a 200 is kept (compressed
  // first when it is text); anything else, and any answer made while the
  // stamp cannot be read, goes to the requests waiting for it alone and
  // is made again for the next request.
  std::shared_ptr<const Reply> Get(const std::string& key, Make make) TERVOLIN_EXCLUDES(mu_);

 private:
  struct Kept {
    Make make;
    std::string stamp;
    std::shared_ptr<const Reply> reply;  // the last 200, or null
    Clock::time_point current_at;        // the field was as reply shows it then (or later)
    std::shared_ptr<const Reply> unkept;  // the last answer not kept, for its waiters
    Clock::time_point unkept_at;
    Clock::time_point asked;
    int waiting = 0;  // requests waiting for a fresher answer
  };
  void Rebuild() TERVOLIN_EXCLUDES(mu_);

  const StampFunction stamp_;
  const Clock::duration max_age_, poll_;
  Mutex mu_;
  std::condition_variable wake_;  // the rebuilding thread: a request waits
  std::condition_variable done_;  // requests: a round of rebuilds ended
  bool stop_ TERVOLIN_GUARDED_BY(mu_) = false;
  bool wanted_ TERVOLIN_GUARDED_BY(mu_) = false;  // a request waits for a fresher answer
  std::map<std::string, Kept> kept_ TERVOLIN_GUARDED_BY(mu_);
  std::thread rebuilder_;
};

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_ANSWER_CACHE_H_
