// AnswerCache: the wells page's answers (page, JSON, CSV) kept, each
// compressed once, until the field changes: a commit to the database (by
// any other connection: ingest, import), a change of GT.cfg, or the
// clock's minute (the page shows the clock, and cards up to a day ahead of
// it come into view as it moves). Reading the whole field costs far more
// than checking whether it changed, and every engineer opens the wells
// page first.
#ifndef TERVOLIN_APPS_SERVE_ANSWER_CACHE_H_
#define TERVOLIN_APPS_SERVE_ANSWER_CACHE_H_

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "serve/reply.h"
#include "tervolin/database.h"
#include "tervolin/status.h"

namespace tervolin::serve {

// What changes whenever the field's cards could have: SQLite's
// data_version (it moves when another connection commits) or PostgreSQL's
// write (or, on a standby, replay) position, read on a connection of the
// stamp's own; plus GT.cfg's
// time and size. An error when it cannot be read (then nothing is kept).
class FieldStamp {
 public:
  Result<std::string> Read();

 private:
  std::mutex mu_;
  std::unique_ptr<Database> db_;
};

class AnswerCache {
 public:
  // The reply kept for key while stamp and minute are those it was made
  // under; else make()'s, kept when it is a 200 (compressed first when it
  // is text). A reply is made outside the lock, so a slow one never
  // holds up another key.
  Reply Get(const std::string& key, const std::string& stamp, const std::string& minute,
            const std::function<Reply()>& make);

 private:
  struct Kept {
    std::string stamp, minute;
    std::shared_ptr<const Reply> reply;
  };
  std::mutex mu_;
  std::map<std::string, Kept> kept_;
};

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_ANSWER_CACHE_H_
