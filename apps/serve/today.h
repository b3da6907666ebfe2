// The today page, each well's advice and the events a user subscribes to,
// from the field's advice (apps/field/field_advice.h) read on a connection
// of its own and kept until the field changes or the clock's minute moves:
//
//   /today[?since_h=]                 the wells that need action, what changed, the rest
//   /events.atom, /wells/{w}/events.atom   Atom feeds, field-wide and per well
//   /api/events[?after=ID&since_h=]   the events as JSON lines, oldest first,
//                                     those after the event ID only
//   /api/wells/{w}/advice             a well's advice as JSON
//
// The today page is as of the field's newest card (as the wells page); the
// events are as of the clock, so a silent field shows as no data. An
// event's id is the same in the feeds, the lines and `tervolin watch`, so
// a reader that keeps the last it saw asks for the rest after a restart of
// either side.
#ifndef TERVOLIN_APPS_SERVE_TODAY_H_
#define TERVOLIN_APPS_SERVE_TODAY_H_

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "field/field_advice.h"
#include "serve/answer_cache.h"
#include "serve/reply.h"

namespace tervolin::serve {

class Today {
 public:
  // The answer to a path of its own (split, decoded and checked segments),
  // or nullopt for a path that is not one.
  std::optional<Reply> Get(const std::vector<std::string>& path, std::string_view target);

  // The well's advice as an HTML section for its page; empty when it
  // cannot be read.
  std::string WellAdviceHtml(const std::string& well);

 private:
  // The field's advice as of now (the clock) or of its newest card.
  Result<std::shared_ptr<const app::FieldAdvice>> Field(bool clock, int64_t since_s);

  // One well's advice, read anew (a well's page is one well's read).
  Result<app::WellAdviceEntry> OneWell(const std::string& well);

  FieldStamp stamp_;
  std::mutex mu_;  // the connection and the kept answers
  std::unique_ptr<Database> db_;
  struct Kept {
    std::string stamp, minute;
    std::shared_ptr<const app::FieldAdvice> field;
  };
  std::map<std::string, Kept> kept_;
};

// An Atom feed of events (newest first, at most limit), its own address
// self (the path), its title and the address of its HTML page.
std::string AtomFeed(const std::vector<const WellEvent*>& events, const std::string& self,
                     const std::string& title, const std::string& updated, size_t limit);

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_TODAY_H_
