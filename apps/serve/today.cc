// Today: its routes, the field's advice kept per change, the Atom feeds.
#include "serve/today.h"

#include <charconv>
#include <ctime>
#include <nlohmann/json.hpp>

#include "field/digest_text.h"
#include "field/event_json.h"
#include "field/folder_settings.h"
#include "field/well_condition_rows.h"
#include "serve/html.h"
#include "serve/pages.h"
#include "serve/request_values.h"

namespace tervolin::serve {
namespace {

// Entries a feed carries, newest first: readers keep what they have seen.
constexpr size_t kFeedEntries = 200;

Reply Typed(std::string type, std::string body) {
  Reply r;
  r.content_type = std::move(type);
  r.body = std::move(body);
  return r;
}

// Attribute values and element text of the feed both go through the HTML escaper, so anything read
// from the field has to pass here before it is joined into the XML.
std::string Xml(const std::string& t) { return HtmlEscape(t); }

// The tables' local time with the viewer's offset from UTC, as Atom needs.
std::string AtomTime(int64_t table_s) {
  // Turns the zone's offset at this moment, in seconds east of UTC, into Atom's suffix. An offset
  // of 28800 is 480 minutes and gives "+08:00"; -12600 is 210 minutes after labs and gives
  // "-03:30", its sign taken from the offset itself. The remainder by 24*60 keeps the hours within
  // two digits. localtime_r fills a local tm, so answers made at once on several threads do not
  // share a buffer.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const long offset = local.tm_gmtoff;
  const int minutes = static_cast<int>(std::labs(offset) / 60 % (24 * 60));
  char zone[32];
  std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
  std::string t = EventTimeText(table_s);
  return t + (offset == 0 ? std::string("Z") : std::string(zone));
}

// since_h of a query, 1..24*31 hours; 24 when absent.
Result<int64_t> SinceOf(const std::map<std::string, std::string>& query) {
  // An empty "since_h=" counts as absent. from_chars takes no leading space or plus sign and
  // reports overflow as an error, and the test on end refuses trailing characters: "24h" parses as
  // 24 but stops before the 'h', so it is an error. The result is in seconds: 744 gives 2678400.
  const auto it = query.find("since_h");
  if (it == query.end() || it->second.empty()) return int64_t{24 * 3600};
  int value = 0;
  const std::string& text = it->second;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > 24 * 31) {
    return Status::InvalidArgument("since_h must be a whole number 1..744");
  }
  return int64_t{value} * 3600;
}

// The enums are written by name, and a since_s of zero becomes an empty string rather than a time,
// so a reader must expect "" in "since".
nlohmann::json AdviceJson(const app::WellAdviceEntry& w) {
  nlohmann::json advice = nlohmann::json::array();
  for (const Advice& a : w.advice.advice) {
    nlohmann::json figures = nlohmann::json::array();
    for (const AdviceFigure& f : a.figures) {
      figures.push_back({{"name", f.name}, {"value", f.value}, {"unit", f.unit},
                         {"basis", std::string(AdviceBasisName(f.basis))}});
    }
    advice.push_back({{"kind", std::string(AdviceKindName(a.kind))},
                      {"urgency", std::string(AdviceUrgencyName(a.urgency))},
                      {"action", a.action},
                      {"reason", a.reason},
                      {"measures", a.measures},
                      {"figures", figures},
                      {"condition", std::string(PumpConditionName(a.condition))},
                      {"since", a.since_s ? app::TableTimeOf(a.since_s) : ""}});
  }
  return {{"well", w.well},
          {"status", app::StatusText(w.advice)},
          {"urgency", std::string(AdviceUrgencyName(w.advice.urgency))},
          {"newest_card", w.newest_time},
          {"advice", advice}};
}

// Action, reason, measures and figures are escaped because they are free text; urgency and basis
// names also serve as CSS class names. Empty measures or figures leave out their list or block
// altogether.
std::string AdviceSection(const app::WellAdviceEntry& w) {
  std::string h = "<section id=\"advice\" class=\"advice urgency-" +
                  std::string(AdviceUrgencyName(w.advice.urgency)) + "\"><h2>What to do</h2><p class=\"note\">" +
                  HtmlEscape(app::StatusText(w.advice)) + "</p><ul>";
  for (const Advice& a : w.advice.advice) {
    h += "<li><strong>" + HtmlEscape(a.action) + "</strong> <em>(" +
         HtmlEscape(std::string(AdviceUrgencyName(a.urgency))) + ")</em><br>" + HtmlEscape(a.reason);
    if (!a.measures.empty()) {
      h += "<ol>";
      for (const std::string& m : a.measures) h += "<li>" + HtmlEscape(m) + "</li>";
      h += "</ol>";
    }
    if (!a.figures.empty()) {
      h += "<div class=\"figures\">";
      for (size_t i = 0; i < a.figures.size(); ++i) {
        // The separator goes before each figure but the first, so three figures get two of them.
        h += std::string(i ? "; " : "") + "<span class=\"" +
             std::string(AdviceBasisName(a.figures[i].basis)) + "\">" +
             HtmlEscape(app::FigureText(a.figures[i])) + "</span>";
      }
      h += "</div>";
    }
    h += "</li>";
  }
  return h + "</ul></section>";
}

}  // namespace

// Expects events oldest first and walks them from the back, so the limit drops the oldest: of 250
// events with a limit of 200, entries run from index 249 down to 50. The caller passes updated
// ready made, and it is joined in without escaping, so it must be a plain time such as AtomTime
// returns.
std::string AtomFeed(const std::vector<const WellEvent*>& events, const std::string& self,
                     const std::string& title, const std::string& updated, size_t limit) {
  std::string x = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                  "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n<id>tag:tervolin,2026:" +
                  Xml(PercentEncode(self)) + "</id>\n<title>" + Xml(title) +
                  "</title>\n<updated>" + updated + "</updated>\n<link rel=\"self\" href=\"" +
                  Xml(self) + "\"/>\n<generator>Tervolin</generator>\n";
  size_t n = 0;
  for (auto it = events.rbegin(); it != events.rend() && n < limit; ++it, ++n) {
    const WellEvent& e = **it;
    // The entry's id comes from the event's id alone, not from self, so one event carries the same
    // id in the field-wide feed and in its well's feed.
    x += "<entry>\n<id>tag:tervolin,2026:event/" + Xml(PercentEncode(e.id)) + "</id>\n<title>" +
         Xml(e.well + ": " + e.text) + "</title>\n<updated>" + AtomTime(e.time_s) +
         "</updated>\n<author><name>Tervolin</name></author>\n<category term=\"" + Xml(e.kind) +
         "\"/>\n<link href=\"" +
         Xml(WellPath(e.well) + "?card=" + TimeInPath(app::TableTimeOf(e.card_s))) +
         "\"/>\n<content type=\"text\">" + Xml(app::EventJson(e)) + "</content>\n</entry>\n";
  }
  return x + "</feed>\n";
}

// Gives a kept answer when the key, the field's stamp and the UTC minute all match, and otherwise
// reads the field on db_. The stamp is read before the data: if the field changes during the read,
// the answer is kept under the older stamp and the next call reads again. Taking it afterwards
// could mark old data as current. The lock is held through the read, since the connection is
// shared, so callers wait for one another.
Result<std::shared_ptr<const app::FieldAdvice>> Today::Field(bool clock, int64_t since_s) {
  Result<std::string> stamp = stamp_.Read();
  const std::string minute = UtcNow("%Y-%m-%d %H:%M");
  const std::string key = std::string(clock ? "clock " : "newest ") + std::to_string(since_s);
  std::lock_guard lock(mu_);
  // Without a stamp there is no telling whether a kept answer is still current, so the lookup is
  // skipped here and the new answer is not kept below.
  if (stamp.ok()) {
    const auto it = kept_.find(key);
    if (it != kept_.end() && it->second.stamp == *stamp && it->second.minute == minute) {
      return it->second.field;
    }
  }
  if (!db_) {
    Result<std::unique_ptr<Database>> opened = app::OpenFolderDatabase();
    if (!opened.ok()) return Status::Database(opened.status().message());
    db_ = std::move(*opened);
  }
  app::FieldAdviceOptions o;
  o.since_s = since_s;
  // Only the clock form sets now_s; the other leaves the option at its default, which is what
  // makes the today page follow the newest card.
  if (clock) {
    o.now_s = app::TableNow();
    o.loading = false;
  }
  Result<app::FieldAdvice> field = app::ReadFieldAdvice(*db_, o);
  if (!field.ok()) {
    db_.reset();  // a failed connection is dropped: the next read opens a fresh one
    return field.status();
  }
  // Callers share the answer with kept_, so one still writing its reply keeps its copy alive when
  // another thread replaces the entry. A new answer overwrites the old one under its key, and
  // SinceOf allows 744 different periods, so kept_ holds at most 2 * 744 = 1488 entries.
  auto kept = std::make_shared<const app::FieldAdvice>(std::move(*field));
  if (stamp.ok()) kept_[key] = {*stamp, minute, kept};
  return kept;
}

std::optional<Reply> Today::Get(const std::vector<std::string>& p, std::string_view target) {
  const size_t n = p.size();
  const bool today = n == 1 && p[0] == "today";
  const bool feed = n == 1 && p[0] == "events.atom";
  const bool well_feed = n == 3 && p[0] == "wells" && p[2] == "events.atom";
  const bool lines = n == 2 && p[0] == "api" && p[1] == "events";
  const bool advice = n == 4 && p[0] == "api" && p[1] == "wells" && p[3] == "advice";
  // Paths of other routes leave before the query is parsed, so a bad query on them is not reported
  // from here. Well names in p are used as given below; the caller checks them first.
  if (!today && !feed && !well_feed && !lines && !advice) return std::nullopt;
  Result<std::map<std::string, std::string>> query = ParseQuery(target);
  if (!query.ok()) return ErrorReply(query.status());
  Result<int64_t> since = SinceOf(*query);
  if (!since.ok()) return ErrorReply(since.status());
  // One well's advice is answered before Field is called, which spares a read of the whole field.
  // The replace handler puts U+FFFD in place of invalid UTF-8, where dump would otherwise throw.
  if (advice) {
    Result<app::WellAdviceEntry> w = OneWell(p[2]);
    if (!w.ok()) return ErrorReply(w.status());
    return Typed("application/json; charset=utf-8",
                 AdviceJson(*w).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
  // Only the today page asks for the newest card's view; feeds and lines use the clock. The shared
  // pointer must stay in scope while f is used.
  Result<std::shared_ptr<const app::FieldAdvice>> field = Field(!today, *since);
  if (!field.ok()) return ErrorReply(field.status());
  const app::FieldAdvice& f = **field;

  if (today) {
    const app::PictureOf picture = [](const app::WellAdviceEntry& w) {
      return w.newest_time.empty() ? std::string() : CardImagePath(w.well, w.newest_time, "png");
    };
    std::string body =
        "<header><h1>Today</h1> <a href=\"/wells\" id=\"all-wells\">All wells</a> \xC2\xB7 "
        "<a href=\"/events.atom\">Events (Atom)</a></header><main id=\"today\">" +
        app::DigestHtmlFragment(f, picture, [](const std::string& w) { return WellPath(w); }) +
        "</main>";
    return Typed("text/html; charset=utf-8",
                 Page("Today", "<link rel=\"alternate\" type=\"application/atom+xml\" "
                               "href=\"/events.atom\" title=\"Events\">", body));
  }
  std::vector<const WellEvent*> events = app::FieldEvents(f);
  // Filtering keeps the order, which AtomFeed and events.back() rely on. A well without events
  // gets a valid feed with no entries.
  if (well_feed) {
    std::erase_if(events, [&](const WellEvent* e) { return e->well != p[1]; });
  }
  if (lines) {
    const auto after = query->find("after");
    size_t first = 0;
    if (after != query->end() && !after->second.empty()) {
      const std::string& id = after->second;
      // "<well>/<YYYY-MM-DDTHH:MM:SS>/<kind>": the well may hold '/', the rest cannot.
      const size_t kind_at = id.rfind('/');
      // For "A/1/2026-03-05T08:00:00/k" the last slash starts the kind and the one before it the
      // time, which leaves "A/1" as the well. A slash at 0 is ruled out because kind_at - 1 would
      // wrap round to npos and search from the end again.
      const size_t time_at = kind_at == std::string::npos || kind_at == 0 ? std::string::npos
                                                                           : id.rfind('/', kind_at - 1);
      std::optional<int64_t> t;
      if (time_at != std::string::npos) {
        std::string time = id.substr(time_at + 1, kind_at - time_at - 1);
        // Index 10 is the character between date and time; the table form has a space there, the
        // id a 'T'.
        if (time.size() == 19 && time[10] == 'T') time[10] = ' ';
        t = app::SecondsOfTableTime(time);
      }
      if (!t) return TextReply(400, "after must be an event's id, <well>/<YYYY-MM-DDTHH:MM:SS>/<kind>");
      WellEvent mark;
      mark.well = id.substr(0, time_at);
      mark.kind = id.substr(kind_at + 1);
      const auto card_of = [&](const WellEvent* e) { return e->id == id; };
      const auto found = std::find_if(events.begin(), events.end(), card_of);
      if (found != events.end()) {
        // One past the event last seen: found at index 4, the answer starts at 5. If it was the
        // newest, first equals the size and the body is empty with a normal status.
        first = static_cast<size_t>(found - events.begin()) + 1;
      } else {
        // An event no longer listed (out of the period, or a silence a card
        // ended): those after it in the order its id holds.
        mark.card_s = *t;
        // The binary search needs events already sorted by EventBefore; a different order would
        // skip or repeat lines.
        first = static_cast<size_t>(
            std::upper_bound(events.begin(), events.end(), &mark,
                             [](const WellEvent* a, const WellEvent* b) {
                               return app::EventBefore(*a, *b);
                             }) -
            events.begin());
      }
    }
    std::string out;
    for (size_t i = first; i < events.size(); ++i) out += app::EventJson(*events[i]) + "\n";
    return Typed("application/x-ndjson; charset=utf-8", std::move(out));
  }
  const std::string self = well_feed ? WellPath(p[1]) + "/events.atom" : "/events.atom";
  // The feed's updated time is that of its newest event, so it stays put while nothing happens;
  // with no events it is the time the advice was made for.
  const std::string updated = AtomTime(events.empty() ? f.now_s : events.back()->time_s);
  return Typed("application/atom+xml; charset=utf-8",
               AtomFeed(events, self, well_feed ? "Tervolin events of " + p[1] : "Tervolin events",
                        updated, kFeedEntries));
}

// Shares db_ and therefore mu_ with Field, so it must not be called with the lock held: std::mutex
// is not recursive. It neither looks in kept_ nor adds to it.
Result<app::WellAdviceEntry> Today::OneWell(const std::string& well) {
  std::lock_guard lock(mu_);
  if (!db_) {
    Result<std::unique_ptr<Database>> opened = app::OpenFolderDatabase();
    if (!opened.ok()) return Status::Database(opened.status().message());
    db_ = std::move(*opened);
  }
  app::FieldAdviceOptions o;
  o.well = well;
  Result<app::FieldAdvice> field = app::ReadFieldAdvice(*db_, o);
  if (!field.ok()) {
    // Not found is an answer from a working connection, which is kept; after any other failure it
    // is dropped and the next call opens a new one.
    if (field.status().code() != ErrorCode::kNotFound) db_.reset();
    return field.status();
  }
  if (field->wells.empty()) return Status::NotFound("no well of that name");
  return std::move(field->wells.front());
}

std::string Today::WellAdviceHtml(const std::string& well) {
  Result<app::WellAdviceEntry> w = OneWell(well);
  return w.ok() ? AdviceSection(*w) : "";
}

}  // namespace tervolin::serve
