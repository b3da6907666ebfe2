// Viewer: every route of the web viewer as a function of the request
// target, so that routing and checks are the same whatever serves them.
// Read-only: no route changes the database.
//
//   /, /wells[?window=&window_h=&silence_h=]  the wells page (status, filter and sort
//                                     in the address are the page script's)
//   /wells.csv                        the wells list
//   /wells/{well}[?from=&to=&card=]   a well's page
//   /wells/{well}/cards/{time}.png    a card's chart as the library draws it (.svg too)
//   /wells/{well}/cards/{time}.csv    its surface and pump card points
//   /api/wells[?window=&window_h=&silence_h=]  JSON
//   /api/wells/{well}/cards[?from=&to=]
//   /api/wells/{well}/cards/{time}
//   /static/{file}                    stylesheet, scripts, uPlot
//   /today, /events.atom, /wells/{well}/events.atom, /api/events,
//   /api/wells/{well}/advice          advice and events (serve/today.h)
//
// Path segments are percent-decoded and checked; a time in a path is
// "YYYY-MM-DDTHH:MM:SS" (or with a blank). A page route that fails answers
// with an HTML page that leads back; the API and files with plain text.
#ifndef TERVOLIN_APPS_SERVE_VIEWER_H_
#define TERVOLIN_APPS_SERVE_VIEWER_H_

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "serve/answer_cache.h"
#include "serve/field_reader.h"
#include "serve/reply.h"
#include "serve/request_values.h"
#include "serve/static_files.h"
#include "serve/today.h"

namespace tervolin::serve {

// How far behind the field the wells page may be by default.
inline constexpr std::chrono::milliseconds kDefaultAnswerAge{2000};

class Viewer {
 public:
  // The wells page's answers are at most answer_age behind the field.
  Viewer(FieldReader& reader, StaticFiles files, StatusSettings settings = {},
         std::chrono::milliseconds answer_age = kDefaultAnswerAge);

  // The answer to GET target (path and query, as sent).
  Reply Get(std::string_view target) { return *Answer(target); }
  // The same, shared: the wells page's answers are handed out as kept,
  // not copied (at 10,000 wells the page is some 10 MB).
  std::shared_ptr<const Reply> Answer(std::string_view target);

 private:
  // The period a request's from and to ask for (the last week of the
  // well's cards when neither is given).
  Result<Period> PeriodOf(const std::string& well, const std::map<std::string, std::string>& query);
  std::shared_ptr<const Reply> Wells(bool api, bool csv, std::string_view target);
  // Every route but the wells page's.
  Reply Other(const std::vector<std::string>& parts, std::string_view target);
  // The wells page, JSON or CSV made anew for settings; those made under
  // the same stamp (not empty) with the same settings share one reading.
  Reply MakeWells(bool api, bool csv, const StatusSettings& settings, const std::string& stamp);
  Reply WellPage(const std::string& well, std::string_view target);
  Reply CardList(const std::string& well, std::string_view target);
  Reply CardImage(const std::string& well, const std::string& file, std::string_view target);
  Reply CardPoints(const std::string& well, const std::string& time);
  Reply CardCsv(const std::string& well, const std::string& time);

  FieldReader& reader_;
  StaticFiles files_;
  StatusSettings settings_;
  FieldStamp stamp_;
  // The last reading of the field, sorted by attention, and what it was
  // read under (used on the answers' one thread only).
  struct Reading {
    std::string stamp, settings;
    std::shared_ptr<const FieldSummary> field;
  };
  Reading reading_;
  AnswerCache wells_;  // the wells page's answers, made anew as the field changes
  Today today_;
};

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_VIEWER_H_
