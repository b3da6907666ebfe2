// Viewer's routing and the checks each route makes before it reads.
#include "serve/viewer.h"

#include "serve/api.h"
#include "serve/attention.h"
#include "serve/pages.h"
#include "tervolin/gbk.h"

namespace tervolin::serve {
namespace {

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
  Status ok = CheckWellName(name);
  if (!ok.ok()) return ok;
  if (!Utf8ToGbkExactly(name)) return Status::NotFound("no well of that name");
  return Status::Ok();
}

// The current UTC time as a card time (clamped into the years cards hold).
std::string NowText() {
  const std::string out = UtcNow("%Y-%m-%d %H:%M:%S");
  return out > "2099-12-31 23:59:59" ? "2099-12-31 23:59:59" : out;
}

std::string Value(const std::map<std::string, std::string>& query, const char* key) {
  const auto it = query.find(key);
  return it == query.end() ? std::string() : it->second;
}

}  // namespace

Reply Viewer::Get(std::string_view target) {
  Result<std::vector<std::string>> parts = SplitPath(target);
  if (!parts.ok()) return ErrorReply(parts.status());
  const std::vector<std::string>& p = *parts;
  const size_t n = p.size();
  const bool api = n >= 1 && p[0] == "api";
  const size_t at = api ? 1 : 0;  // index of "wells"

  if (n == 0 || (n == 1 && p[0] == "wells") || (n == 2 && api && p[1] == "wells")) {
    Result<FieldSummary> field = reader_.Wells();
    if (!field.ok()) return ErrorReply(field.status());
    SortByAttention(field->wells);
    return api ? Json(WellsJson(*field)) : Html(WellsPage(*field));
  }
  if (n == 2 && p[0] == "static") {
    std::optional<Reply> file = files_.Find(p[1]);
    return file ? *file : TextReply(404, "no such file");
  }
  if (n < at + 2 || p[at] != "wells") return TextReply(404, "no such page");
  const std::string& well = p[at + 1];
  if (Status ok = CheckWell(well); !ok.ok()) return ErrorReply(ok);
  if (!api && n == 2) return WellPage(well, target);
  if (n == at + 3 && p[at + 2] == "cards" && api) return CardList(well, target);
  if (n == at + 4 && p[at + 2] == "cards") {
    if (api) {
      Result<std::string> time = ParseCardTime(p[at + 3]);
      if (!time.ok()) return ErrorReply(time.status());
      return CardPoints(well, *time);
    }
    return CardImage(well, p[at + 3], target);
  }
  return TextReply(404, "no such page");
}

Result<Period> Viewer::PeriodOf(const std::string& well,
                                const std::map<std::string, std::string>& query) {
  const std::string from = Value(query, "from"), to = Value(query, "to");
  std::string latest;
  if (from.empty() && to.empty()) {
    Result<std::string> newest = reader_.LatestTime(well);
    if (newest.ok()) {
      latest = *newest;
    } else if (newest.status().code() == ErrorCode::kNotFound && reader_.HasAddress(well)) {
      latest = NowText();  // a well of GT.cfg without cards: an empty week
    } else {
      return newest.status();
    }
  }
  return ResolvePeriod(from, to, latest);
}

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
  Result<std::vector<CardFigures>> cards =
      reader_.Cards(well, view.period.from, view.period.to, &view.truncated);
  if (!cards.ok()) return ErrorReply(cards.status());
  view.cards = std::move(*cards);
  view.cards_json = CardsJson(well, view.period, view.cards, view.truncated);
  for (const CardFigures& c : view.cards) {
    if (c.time == wanted) view.selected = &c;
  }
  if (view.selected == nullptr && !view.cards.empty()) view.selected = &view.cards.back();
  return Html(serve::WellPage(view));
}

Reply Viewer::CardList(const std::string& well, std::string_view target) {
  Result<std::map<std::string, std::string>> query = ParseQuery(target);
  if (!query.ok()) return ErrorReply(query.status());
  Result<Period> period = PeriodOf(well, *query);
  if (!period.ok()) return ErrorReply(period.status());
  bool truncated = false;
  Result<std::vector<CardFigures>> cards =
      reader_.Cards(well, period->from, period->to, &truncated);
  if (!cards.ok()) return ErrorReply(cards.status());
  return Json(CardsJson(well, *period, *cards, truncated));
}

Reply Viewer::CardPoints(const std::string& well, const std::string& time) {
  Result<CardDetail> card = reader_.Card(well, time);
  if (!card.ok()) return ErrorReply(card.status());
  return Json(CardJson(well, *card));
}

Reply Viewer::CardImage(const std::string& well, const std::string& file, std::string_view target) {
  Result<std::map<std::string, std::string>> query = ParseQuery(target);
  if (!query.ok()) return ErrorReply(query.status());
  const std::string classic = Value(*query, "classic");
  if (classic != "" && classic != "0" && classic != "1") {
    return TextReply(400, "classic is 0 or 1");
  }
  const size_t dot = file.rfind('.');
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
