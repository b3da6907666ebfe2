// WellsPage and WellPage. The page scripts (web/static) read the data-
// attributes and the JSON API; without scripts the tables still read.
#include "serve/pages.h"

#include "serve/attention.h"
#include "serve/html.h"

namespace tervolin::serve {
namespace {

std::string Cell(const std::string& text, const char* cls = nullptr) {
  return cls ? "<td class=\"" + std::string(cls) + "\">" + text + "</td>" : "<td>" + text + "</td>";
}

std::string Percent(double share) { return Fixed(share * 100, 1) + " %"; }

std::string ConditionBadge(const Condition& condition) {
  return "<span class=\"condition sev" + std::to_string(condition.severity) +
         "\" data-condition=\"" + HtmlEscape(condition.name) + "\">" + HtmlEscape(condition.label) +
         "</span>";
}

// Rows of figures of a card, as a definition list the page script updates.
std::string FiguresBlock(const CardFigures* card) {
  auto row = [](const char* key, const char* label, const std::string& value) {
    return std::string("<dt>") + label + "</dt><dd data-key=\"" + key + "\">" + value + "</dd>";
  };
  const bool has = card != nullptr;
  std::string out = "<dl id=\"figures\">";
  out += row("time", "Test time", has ? HtmlEscape(card->time) : "");
  out += row("stroke_m", "Stroke, m", has ? Fixed(card->stroke_m, 2) : "");
  out += row("rate_spm", "Rate, 1/min", has ? Fixed(card->rate_spm, 2) : "");
  out += row("max_load_kn", "Max load, kN", has ? Fixed(card->max_load_kn, 2) : "");
  out += row("min_load_kn", "Min load, kN", has ? Fixed(card->min_load_kn, 2) : "");
  out += row("theoretical_m3d", "Theoretical, m\xC2\xB3/d",
             has ? Fixed(card->theoretical_m3d, 2) : "");
  out +=
      row("production_m3d", "Production, m\xC2\xB3/d", has ? Fixed(card->production_m3d, 2) : "");
  out += row("efficiency", "Efficiency", has && card->analysed ? Percent(card->efficiency) : "");
  out += row("fillage", "Fillage", has && card->fillage ? Percent(*card->fillage) : "");
  out += row("condition", "Condition", has ? ConditionBadge(ConditionOf(*card)) : "");
  out += "</dl>";
  return out;
}

}  // namespace

std::string TimeInPath(const std::string& time) {
  std::string t = time;
  if (t.size() > 10 && t[10] == ' ') t[10] = 'T';
  return t;
}

std::string WellPath(const std::string& well) { return "/wells/" + PercentEncode(well); }

std::string CardImagePath(const std::string& well, const std::string& time, const char* ext) {
  return WellPath(well) + "/cards/" + TimeInPath(time) + "." + ext;
}

std::string WellsPage(const FieldSummary& field) {
  std::string body = "<header><h1>Wells</h1><span class=\"note\">";
  body += field.newest.empty() ? std::string("no cards stored")
                               : "newest card " + HtmlEscape(field.newest);
  body +=
      "</span></header><main>"
      "<input id=\"filter\" type=\"search\" placeholder=\"Filter wells\" "
      "aria-label=\"Filter wells\" autofocus>"
      "<table id=\"wells\" data-count=\"" +
      std::to_string(field.wells.size()) +
      "\"><thead><tr><th>Well</th><th>Address</th><th>Last card</th><th>Condition</th>"
      "<th class=\"num\">Fillage</th><th class=\"num\">Production, m\xC2\xB3/d</th><th "
      "class=\"num\">Efficiency</th>"
      "<th class=\"num\">Cards 24 h</th></tr></thead><tbody>";
  for (const WellSummary& well : field.wells) {
    const Condition condition = ConditionOf(well);
    const std::string link = HtmlEscape(WellPath(well.name));
    body += "<tr class=\"well sev" + std::to_string(condition.severity) + "\" data-href=\"" + link +
            "\" data-name=\"" + HtmlEscape(well.name) + "\">";
    body += "<td><a href=\"" + link + "\">" + HtmlEscape(well.name) + "</a></td>";
    body += Cell(HtmlEscape(well.address));
    body += Cell(well.last ? HtmlEscape(well.last->time) : "");
    body += Cell(ConditionBadge(condition));
    body += Cell(well.last && well.last->fillage ? Percent(*well.last->fillage) : "", "num");
    body += Cell(well.last ? Fixed(well.last->production_m3d, 2) : "", "num");
    body += Cell(well.last && well.last->analysed ? Percent(well.last->efficiency) : "", "num");
    body += Cell(std::to_string(well.cards_24h), "num");
    body += "</tr>";
  }
  body += "</tbody></table></main><script src=\"/static/wells.js\"></script>";
  return Page("Wells", "", body);
}

std::string WellPage(const WellView& view) {
  const std::string name = HtmlEscape(view.well);
  std::string body = "<header><a href=\"/\">Wells</a> \xE2\x80\xBA <h1>" + name + "</h1></header>";
  body += "<main id=\"well\" data-well=\"" + name + "\" data-from=\"" +
          HtmlEscape(view.period.from) + "\" data-to=\"" + HtmlEscape(view.period.to) +
          "\" data-selected=\"" + (view.selected ? HtmlEscape(view.selected->time) : "") + "\">";
  body += "<form id=\"period\" method=\"get\"><label>From <input name=\"from\" value=\"" +
          HtmlEscape(view.period.from) + "\"></label> <label>To <input name=\"to\" value=\"" +
          HtmlEscape(view.period.to) + "\"></label> <button>Show</button> <span class=\"note\">" +
          std::to_string(view.cards.size()) + " cards" +
          (view.truncated ? ", the first " + std::to_string(view.cards.size()) + " shown" : "") +
          "</span></form>";
  body += "<section class=\"selected\"><div class=\"plot\">";
  if (view.selected) {
    body += "<img id=\"card-image\" width=\"641\" height=\"481\" alt=\"card of " + name + " at " +
            HtmlEscape(view.selected->time) + "\" src=\"" +
            HtmlEscape(CardImagePath(view.well, view.selected->time, "png")) + "\">";
  } else {
    body += "<p class=\"note\">No card in this period.</p>";
  }
  body += "</div><div class=\"side\"><h2>Selected card</h2>" + FiguresBlock(view.selected) +
          "<div class=\"reference\"><button id=\"keep-reference\" type=\"button\">Keep as "
          "reference</button> <button id=\"clear-reference\" type=\"button\">Clear</button>"
          "<p id=\"reference-label\" class=\"note\"></p></div>"
          "<canvas id=\"overlay\" width=\"320\" height=\"220\" aria-label=\"selected card over "
          "the reference card\"></canvas></div></section>";
  body +=
      "<section><h2>Timeline</h2><label class=\"note\">Dots show <select id=\"timeline-value\">"
      "<option value=\"fillage\">fillage</option>"
      "<option value=\"production_m3d\">production</option>"
      "<option value=\"efficiency\">efficiency</option></select></label>"
      "<div id=\"timeline\" class=\"chart\"></div></section>";
  body += "<section><h2>Trends</h2><div id=\"trends\" class=\"chart\"></div></section></main>";
  // The cards go along as JSON, so the page needs no second read. A '<'
  // can only stand inside a JSON string, where \u003c means the same and
  // cannot end the script element.
  std::string data;
  for (char c : view.cards_json) {
    if (c == '<') {
      data += "\\u003c";
    } else {
      data += c;
    }
  }
  body += "<script type=\"application/json\" id=\"cards-data\">" + data + "</script>";
  body +=
      "<script src=\"/static/uPlot.iife.min.js\"></script>"
      "<script src=\"/static/well.js\"></script>";
  return Page(view.well, "<link rel=\"stylesheet\" href=\"/static/uPlot.min.css\">", body);
}

}  // namespace tervolin::serve
