// Viewer's routing and the checks each route makes before it reads.
#include "serve/viewer.h"

#include <charconv>

#include "serve/json_api.h"
#include "serve/attention.h"
#include "serve/events.h"
#include "serve/html.h"
#include "serve/pages.h"
#include "tervolin/gbk.h"

namespace tervolin::serve {
namespace {

// Turns a request target into a reply: Answer splits the path, sends the wells list to Wells and
// hands every other path to Other, which tries Today's routes, then static files, then a well's
// page and cards. Well names, card times and query values are checked before they reach the
// reader. The wells list is kept in wells_ under its settings and a stamp, and MakeWells shares
// one field reading, reading_, between its page, JSON and CSV forms. Failures travel as plain text
// replies, and PageError turns them into HTML where the route is a page.
Reply Json(std::string body) {
  Reply reply;
  reply.content_type = "application/json; charset=utf-8";
  reply.body = std::move(body);
  return reply;
}

Reply Html(std::string body) {
  Reply reply;
  reply.body = std::move(body);
  return reply;
}

// A well name from a path: checked, and one the tables can hold (GBK).
Status CheckWell(const std::string& name) {
  // The form of the name is checked first, with its own error. A name GBK cannot express cannot be
  // in the tables, so it is a 404 without asking the database.
  Status ok = CheckWellName(name);
  if (!ok.ok()) return ok;
  if (!Utf8ToGbkExactly(name)) return Status::NotFound("no well of that name");
  return Status::Ok();
}

// The current UTC time as a card time (clamped into the years cards hold).
std::string NowText() {
  const std::string out = UtcNow("%Y-%m-%d %H:%M:%S");
  // Comparing as text is enough because the format is fixed in width and runs from year to second,
  // so text order is time order.
  return out > "2099-12-31 23:59:59" ? "2099-12-31 23:59:59" : out;
}

// An absent key and an empty value both give "", so callers treat "?from=" like no from at all.
std::string Value(const std::map<std::string, std::string>& query, const char* key) {
  const auto it = query.find(key);
  return it == query.end() ? std::string() : it->second;
}

// A page's failure as a page: the same status and message, with ways back.
Reply PageError(Reply plain, const std::vector<std::string>& wells_meant = {}) {
  if (plain.status < 400) return plain;
  // The message is copied out first because the body it comes from is overwritten by the page,
  // which is itself built from that message.
  std::string message = plain.body;
  while (!message.empty() && message.back() == '\n') message.pop_back();
  plain.content_type = "text/html; charset=utf-8";
  plain.body = ErrorPage(plain.status, message, wells_meant);
  return plain;
}

// A whole number of a query in lo..hi; nullopt when absent.
Result<std::optional<int>> Whole(const std::map<std::string, std::string>& query, const char* key,
                                 int lo, int hi) {
  // There are three outcomes: an error for a bad value, an empty optional for an absent or empty
  // one, and a number. Callers must test the Result before the optional inside it. The whole text
  // has to be used up, so "12x" is refused even though from_chars reads 12 from it.
  const std::string text = Value(query, key);
  if (text.empty()) return std::optional<int>();
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < lo || value > hi) {
    return Status::InvalidArgument(std::string(key) + " must be a whole number " +
                                   std::to_string(lo) + ".." + std::to_string(hi));
  }
  return std::optional<int>(value);
}

Reply Csv(std::string body) {
  Reply reply;
  reply.content_type = "text/csv; charset=utf-8";
  reply.body = std::move(body);
  return reply;
}

}  // namespace

Viewer::Viewer(FieldReader& reader, StaticFiles files, StatusSettings settings,
               std::chrono::milliseconds answer_age)
    : reader_(reader),
      files_(std::move(files)),
      settings_(settings),
      wells_(
          [this]() -> Result<std::string> {
            // This function supplies the stamp that kept wells answers are compared by. The first
            // 16 characters of "2026-03-05 08:30:12" are "2026-03-05 08:30", so the stamp changes
            // each minute even when the field does not, and the clock shown on the page keeps
            // moving.
            Result<std::string> stamp = stamp_.Read();
            if (!stamp.ok()) return stamp.status();
            return *stamp + " " + NowText().substr(0, 16);
          },
          answer_age) {}

// The wells list is returned as the shared pointer it is kept under, without copying a large body;
// other replies are made for this request and wrapped. The empty path is the wells page too.
std::shared_ptr<const Reply> Viewer::Answer(std::string_view target) {
  Result<std::vector<std::string>> parts = SplitPath(target);
  if (!parts.ok()) return std::make_shared<const Reply>(PageError(ErrorReply(parts.status())));
  const std::vector<std::string>& p = *parts;
  const size_t n = p.size();
  const bool api = n >= 1 && p[0] == "api";
  if (n == 0 || (n == 1 && p[0] == "wells") || (n == 2 && api && p[1] == "wells")) {
    std::shared_ptr<const Reply> reply = Wells(api, false, target);
    // Pages fail with a page, the API with text.
    if (api || reply->status < 400) return reply;
    // The shared reply is const and may be in use by other requests, so PageError works on a copy.
    return std::make_shared<const Reply>(PageError(*reply));
  }
  if (n == 1 && p[0] == "wells.csv") return Wells(false, true, target);
  return std::make_shared<const Reply>(Other(p, target));
}

// The order of the tests matters: Today's paths also begin with "wells" or "api", so they are
// tried before the general well routes, which would answer them with a 404.
Reply Viewer::Other(const std::vector<std::string>& p, std::string_view target) {
  const size_t n = p.size();
  const bool api = n >= 1 && p[0] == "api";
  // With this offset one set of tests serves both forms: the well is p[1] in "/wells/W/cards/F"
  // and p[2] in "/api/wells/W/cards/T".
  const size_t at = api ? 1 : 0;  // index of "wells"
  // Pages fail with a page, the API and files with text.
  auto page = [api](Reply reply) { return api ? reply : PageError(std::move(reply)); };

  // Today uses the well name of the path as it stands, so its two routes that carry one are
  // checked here, before Get sees them. The second test covers every four-part API path under
  // wells, not just the advice.
  if (n == 3 && p[0] == "wells" && p[2] == "events.atom") {
    if (Status ok = CheckWell(p[1]); !ok.ok()) return ErrorReply(ok);
  }
  if (n == 4 && api && p[1] == "wells") {
    if (Status ok = CheckWell(p[2]); !ok.ok()) return ErrorReply(ok);
  }
  if (std::optional<Reply> reply = today_.Get(p, target)) {
    return n == 1 && p[0] == "today" ? PageError(std::move(*reply)) : std::move(*reply);
  }
  if (n == 2 && p[0] == "static") {
    std::optional<Reply> file = files_.Find(p[1]);
    return file ? *file : TextReply(404, "no such file");
  }
  // The length is tested first, so p[at] and p[at + 1] exist whenever they are read.
  if (n < at + 2 || p[at] != "wells") return page(TextReply(404, "no such page"));
  const std::string& well = p[at + 1];
  if (Status ok = CheckWell(well); !ok.ok()) return page(ErrorReply(ok));
  if (!api && n == 2) {
    Reply reply = WellPage(well, target);
    // A 404 page also offers the wells with similar names; other statuses go through the usual
    // page helper.
    return reply.status == 404 ? PageError(std::move(reply), reader_.WellsLike(well))
                               : page(std::move(reply));
  }
  if (n == at + 3 && p[at + 2] == "cards" && api) return CardList(well, target);
  if (n == at + 4 && p[at + 2] == "cards") {
    if (api) {
      Result<std::string> time = ParseCardTime(p[at + 3]);
      if (!time.ok()) return ErrorReply(time.status());
      return CardPoints(well, *time);
    }
    const std::string& file = p[at + 3];
    // The length must exceed 4 so that something is left for the time; a bare ".csv" goes on to
    // CardImage, which refuses its extension.
    if (file.size() > 4 && file.compare(file.size() - 4, 4, ".csv") == 0) {
      Result<std::string> time = ParseCardTime(file.substr(0, file.size() - 4));
      if (!time.ok()) return ErrorReply(time.status());
      return CardCsv(well, *time);
    }
    return CardImage(well, file, target);
  }
  return page(TextReply(404, "no such page"));
}

// Starts from the configured settings and lets the query replace three of them. The hours become
// seconds before the key is built: window_h=24 gives 86400.
std::shared_ptr<const Reply> Viewer::Wells(bool api, bool csv, std::string_view target) {
  auto shared = [](Reply reply) { return std::make_shared<const Reply>(std::move(reply)); };
  Result<std::map<std::string, std::string>> query = ParseQuery(target);
  if (!query.ok()) return shared(ErrorReply(query.status()));
  StatusSettings settings = settings_;
  Result<std::optional<int>> window = Whole(*query, "window", 1, 1000);
  if (!window.ok()) return shared(ErrorReply(window.status()));
  if (*window) settings.window_cards = **window;
  Result<std::optional<int>> window_h = Whole(*query, "window_h", 1, 24 * 31);
  if (!window_h.ok()) return shared(ErrorReply(window_h.status()));
  if (*window_h) settings.window_s = int64_t{**window_h} * 3600;
  Result<std::optional<int>> silence_h = Whole(*query, "silence_h", 0, 24 * 31);
  if (!silence_h.ok()) return shared(ErrorReply(silence_h.status()));
  if (*silence_h) settings.silence_s = int64_t{**silence_h} * 3600;
  // The key holds the resulting settings, not the query's text, so a request that spells out the
  // defaults shares the answer of one that gives none. A setting that becomes open to queries must
  // be added here, or requests that differ in it would get each other's answers.
  const std::string key = std::string(csv ? "csv" : api ? "json" : "page") + " " +
                          std::to_string(settings.window_cards) + " " +
                          std::to_string(settings.window_s) + " " +
                          std::to_string(settings.silence_s);
  // Settings are captured by value, so the maker does not depend on this call's locals.
  return wells_.Get(key, [this, api, csv, settings](const std::string& stamp) {
    return MakeWells(api, csv, settings, stamp);
  });
}

Reply Viewer::MakeWells(bool api, bool csv, const StatusSettings& settings,
                        const std::string& stamp) {
  // Lists the settings a reading was made with; a kept reading is used again only when all of them
  // and the stamp agree. A page, a JSON and a CSV request with the same settings can then share
  // one read of the field.
  const std::string asked = std::to_string(settings.window_cards) + " " +
                            std::to_string(settings.window_s) + " " +
                            std::to_string(settings.silence_s) + " " +
                            std::to_string(settings.stale_field_s) + " " +
                            std::to_string(settings.min_confidence) + " " +
                            std::to_string(settings.default_interval_s);
  std::shared_ptr<const FieldSummary> field;
  // An empty stamp says nothing about the field's state, so it matches no kept reading, and the
  // reading made under it is not kept either.
  if (!stamp.empty() && reading_.stamp == stamp && reading_.settings == asked) {
    field = reading_.field;
  } else {
    reading_ = {};  // let the last one go before the next is read
    Result<FieldSummary> read = reader_.Wells(settings);
    if (!read.ok()) return ErrorReply(read.status());
    // Sorting comes before the summary is shared as const, so all three forms list the wells in
    // the same order. A failed read returns above with reading_ left empty, and the next call
    // reads afresh.
    SortByAttention(read->wells);
    field = std::make_shared<const FieldSummary>(std::move(*read));
    if (!stamp.empty()) reading_ = {stamp, asked, field};
  }
  if (csv) return Csv(WellsCsv(*field));
  FieldView view;
  // A bare pointer: the local shared pointer keeps the summary alive until the reply is built.
  view.field = field.get();
  view.clock = NowText();
  view.events = FieldEvents(*field, 500);
  return api ? Json(WellsJson(view)) : Html(WellsPage(view));
}

Result<Period> Viewer::PeriodOf(const std::string& well,
                                const std::map<std::string, std::string>& query) {
  const std::string from = Value(query, "from"), to = Value(query, "to");
  std::string latest;
  // The newest card is looked up only when the query gives neither end; with either one given,
  // latest stays empty and ResolvePeriod works from the query.
  if (from.empty() && to.empty()) {
    Result<std::string> newest = reader_.LatestTime(well);
    if (newest.ok()) {
      latest = *newest;
      // Up to the field's newest card, so that a well gone silent shows its
      // silence, as long as its last card stays in the period.
      Result<std::string> field = reader_.LatestTime("");
      // With a default period of 7 days, say, a last card of 1 March and a field up to 6 March
      // move the end to 6 March; a field up to 20 March leaves it at 1 March, since the card would
      // fall out of the period. If the field's newest time cannot be read, the well's own stands.
      if (field.ok() && *field > latest && AddDays(latest, kDefaultPeriodDays) >= *field) {
        latest = *field;
      }
    } else if (newest.status().code() == ErrorCode::kNotFound && reader_.HasAddress(well)) {
      latest = NowText();  // a well of GT.cfg without cards: an empty week
    } else {
      return newest.status();
    }
  }
  return ResolvePeriod(from, to, latest);
}

// Checks the query, the period and the asked card's time before reading cards, so a malformed
// request costs no card read.
Reply Viewer::WellPage(const std::string& well, std::string_view target) {
  Result<std::map<std::string, std::string>> query = ParseQuery(target);
  if (!query.ok()) return ErrorReply(query.status());
  Result<Period> period = PeriodOf(well, *query);
  if (!period.ok()) return ErrorReply(period.status());
  WellView view;
  view.well = well;
  view.period = *period;
  std::string wanted;
  if (const std::string card = Value(*query, "card"); !card.empty()) {
    Result<std::string> time = ParseCardTime(card);
    if (!time.ok()) return ErrorReply(time.status());
    wanted = *time;
  }
  Result<PeriodCards> cards = reader_.Cards(well, view.period.from, view.period.to);
  if (!cards.ok()) return ErrorReply(cards.status());
  view.cards = std::move(cards->cards);
  view.truncated = cards->truncated;
  // The page comes without the card areas (they cost as much as the rest
  // of the cards); its script fetches the list with them for the trend.
  // The quick ranges end where the default period would.
  if (Value(*query, "from").empty() && Value(*query, "to").empty()) {
    view.latest = view.period.to;  // the default period: read once
  } else if (Result<Period> usual = PeriodOf(well, {}); usual.ok()) {
    view.latest = usual->to;
  }
  // Events stop at the earlier of the two ends: a period to 10 March with a latest of 6 March
  // gives 6 March, so days still to come do not count as silence. The test for empty is needed
  // because "" sorts before any time and min would pick it.
  const std::string until =
      view.latest.empty() ? view.period.to : std::min(view.period.to, view.latest);
  view.events = WellEvents(well, view.cards, until, settings_);
  const std::vector<std::string> assumed = reader_.WellAssumed(well);
  if (!assumed.empty()) view.assumed = reader_.WellAssumedText(well);
  view.cards_json =
      CardsJson(well, view.period, view.cards, view.truncated, view.events, assumed);
  // This is a separate read on Today's own connection; when it fails the section is an empty
  // string and the rest of the page stands.
  view.advice_html = today_.WellAdviceHtml(well);
  // selected points into view.cards, so that vector must not be changed or moved from here until
  // the page is built.
  for (const CardFigures& c : view.cards) {
    if (c.time == wanted) view.selected = &c;
  }
  if (!wanted.empty() && view.selected == nullptr) {
    return TextReply(404, "no card of this well at " + wanted + " in the period");
  }
  // Without a card in the query the last of the list is shown; with no cards at all selected stays
  // null, which the page has to accept.
  if (view.selected == nullptr && !view.cards.empty()) view.selected = &view.cards.back();
  // The namespace is spelled out because inside this class plain WellPage names the member
  // function.
  return Html(serve::WellPage(view));
}

Reply Viewer::CardList(const std::string& well, std::string_view target) {
  Result<std::map<std::string, std::string>> query = ParseQuery(target);
  if (!query.ok()) return ErrorReply(query.status());
  Result<Period> period = PeriodOf(well, *query);
  if (!period.ok()) return ErrorReply(period.status());
  // Unlike the well page, this asks for the card areas as well, which makes it the slower read.
  Result<PeriodCards> list = reader_.Cards(well, period->from, period->to, CardAreas::kRead);
  if (!list.ok()) return ErrorReply(list.status());
  return Json(CardsJson(well, *period, list->cards, list->truncated,
                        WellEvents(well, list->cards, period->to, settings_),
                        reader_.WellAssumed(well)));
}

Reply Viewer::CardCsv(const std::string& well, const std::string& time) {
  Result<CardDetail> card = reader_.Card(well, time);
  if (!card.ok()) return ErrorReply(card.status());
  std::string out = "point,surface_position_m,surface_load_kN,pump_position_m,pump_load_kN\r\n";
  const std::vector<PlotPoint>& s = card->surface;
  const std::vector<PlotPoint>& q = card->pump;
  // The surface curve sets the number of rows. Where the pump curve is shorter its two fields stay
  // empty, so each row keeps five columns: with 200 surface and 150 pump points, rows 151 to 200
  // end in ",,". Points are numbered from 1.
  for (size_t i = 0; i < s.size(); ++i) {
    out += std::to_string(i + 1) + "," + Fixed(s[i].position_m, 4) + "," + Fixed(s[i].load_kn, 3);
    if (i < q.size()) {
      out += "," + Fixed(q[i].position_m, 4) + "," + Fixed(q[i].load_kn, 3);
    } else {
      out += ",,";
    }
    out += "\r\n";
  }
  return Csv(std::move(out));
}

Reply Viewer::CardPoints(const std::string& well, const std::string& time) {
  Result<CardDetail> card = reader_.Card(well, time);
  if (!card.ok()) return ErrorReply(card.status());
  return Json(CardJson(well, *card, reader_.WellAssumed(well)));
}

Reply Viewer::CardImage(const std::string& well, const std::string& file, std::string_view target) {
  Result<std::map<std::string, std::string>> query = ParseQuery(target);
  if (!query.ok()) return ErrorReply(query.status());
  const std::string classic = Value(*query, "classic");
  // Only the two digits or nothing are accepted, and nothing means the same as "0".
  if (classic != "" && classic != "0" && classic != "1") {
    return TextReply(400, "classic is 0 or 1");
  }
  const size_t dot = file.rfind('.');
  // The last dot splits the name. Without a dot ext is empty and the next test answers 404, so the
  // substr by dot further down always has a real position. Extension and time are both checked
  // before the reader is asked to draw.
  const std::string ext = dot == std::string::npos ? "" : file.substr(dot + 1);
  if (ext != "png" && ext != "svg") return TextReply(404, "card images are .png or .svg");
  Result<std::string> time = ParseCardTime(file.substr(0, dot));
  if (!time.ok()) return ErrorReply(time.status());
  Result<std::string> image = reader_.CardImage(well, *time, ext, classic == "1");
  if (!image.ok()) return ErrorReply(image.status());
  Reply reply;
  reply.content_type = ext == "png" ? "image/png" : "image/svg+xml";
  reply.body = std::move(*image);
  return reply;
}

}  // namespace tervolin::serve
