// WellsPage, WellPage and the error page. The page scripts (web/static)
// read the data- attributes and the JSON API; without scripts the tables,
// links and forms still work.
#include "serve/pages.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "field/csv.h"
#include "serve/attention.h"
#include "serve/html.h"

namespace tervolin::serve {
namespace {

// Builds the viewer's HTML pages and the wells CSV by joining strings, from structs the caller has
// already filled; nothing here queries the database. Small helpers make cells, badges, links and
// lists, the formatters give figures and paths one form, and the page functions join their
// sections in reading order. Some sections share open tags: WellsHeader opens the main element
// that WellsPage closes, and WellHeader opens the one HistorySections closes, so the order of the
// joins matters. Figures that are missing become empty strings, which keeps cells and attributes
// in place.
constexpr char kM3d[] = "m\xC2\xB3/d";

// Inserts text as finished markup, since callers pass badges and links as well as figures; plain
// text from the database has to go through HtmlEscape first, as the address column does. A null
// cls leaves the class attribute out.
std::string Cell(const std::string& text, const char* cls = nullptr) {
  return cls ? "<td class=\"" + std::string(cls) + "\">" + text + "</td>" : "<td>" + text + "</td>";
}

// A shape for each severity, so that conditions differ without colour.
const char* ShapeOf(const Condition& c) {
  // These two names are matched before severity is looked at, so a well without data gets the
  // hollow circle whatever severity its condition carries.
  if (c.name == "no_data" || c.name == "no_cards") return "\xE2\x97\x8B";  // ○
  static const char* const kShapes[] = {"\xE2\x97\x8F", "\xE2\x97\x87", "\xE2\x96\xB2",
                                        "\xE2\x97\x86", "\xE2\x96\xA0"};  // ● ◇ ▲ ◆ ■
  // The clamp keeps the index inside the five shapes: severity -1 takes the first, 7 takes the
  // last. A further shape needs the upper bound 4 raised with it.
  return kShapes[c.severity < 0 ? 0 : c.severity > 4 ? 4 : c.severity];
}

// The extra argument is markup placed after the badge's closing span, not inside it; WellRow uses
// it for the count of cards behind a status. Name and label are escaped here, so callers hand over
// the condition as it is.
std::string ConditionBadge(const Condition& condition, const std::string& extra = "") {
  return "<span class=\"condition sev" + std::to_string(condition.severity) +
         "\" data-condition=\"" + HtmlEscape(condition.name) +
         "\"><span class=\"shape\" aria-hidden=\"true\">" + ShapeOf(condition) + "</span>" +
         HtmlEscape(condition.label) + "</span>" + extra;
}

// The text is inserted as markup because WellRow passes a whole time element from Minutes; callers
// with plain text escape it first, as EventsList does. The address is escaped after it has been
// put together, so that the path and the query are covered by one call.
std::string CardLink(const std::string& well, const std::string& time, const std::string& text) {
  return "<a href=\"" + HtmlEscape(WellPath(well) + "?card=" + TimeInPath(time)) + "\">" + text +
         "</a>";
}

// The figures of a card, as a definition list the page script updates.
std::string FiguresBlock(const CardFigures* card) {
  // Both the term and its value carry the same data-key, so either can be found by key. Label and
  // value go in unescaped: values are either formatted numbers or markup such as the condition
  // badge, and the test time is escaped by its caller.
  auto row = [](const char* key, const std::string& label, const std::string& value) {
    return "<dt data-key=\"" + std::string(key) + "\">" + label + "</dt><dd data-key=\"" + key +
           "\">" + value + "</dd>";
  };
  // A null card still yields the full list with empty values, so the elements the page script
  // updates exist even when the period has no card. Each dereference of card below is therefore
  // guarded by this flag.
  const bool has = card != nullptr;
  const Production production = has ? ProductionOf(*card) : Production{};
  const std::string m3d = std::string(", ") + kM3d;
  std::string out = "<dl id=\"figures\">";
  out += row("time", "Test time", has ? HtmlEscape(card->time) : "");
  out += row("condition", "Condition", has ? ConditionBadge(ConditionOf(*card)) : "");
  // Confidence, fillage, displacement, fluid load and card area are optional on their own, so each
  // is tested for a value; the production and efficiency rows depend on analysed instead. A card
  // may thus show some rows filled and others blank.
  out += row("confidence", "Confidence",
             has && card->confidence ? ConfidenceText(*card->confidence) : "");
  out += row("fillage", "Fillage", has && card->fillage ? PercentText(*card->fillage) : "");
  out += row("likely_production_m3_per_day", "Production" + m3d,
             has && card->analysed
                 ? ProductionText(production.m3d) + " <span class=\"source\">" +
                       (production.from_pump ? "pump" : "surface card") + "</span>"
                 : "");
  // The surface card's estimate, struck where the pump delivers nothing.
  const std::string surface = has && card->analysed ? ProductionText(card->production_m3d) : "";
  // The strike follows production.from_pump, the same flag that words the source above as "pump".
  // When the likely production already comes from the surface card, the estimate stands here
  // unstruck.
  out += row("production_m3_per_day", "Surface-card estimate" + m3d,
             production.from_pump ? "<s>" + surface + "</s>" : surface);
  out += row("displacement_m3_per_day", "Pump displacement" + m3d,
             has && card->displacement_m3d ? ProductionText(*card->displacement_m3d) : "");
  out += row("theoretical_m3_per_day", "Theoretical" + m3d,
             has && card->analysed ? ProductionText(card->theoretical_m3d) : "");
  out += row("likely_efficiency", "Efficiency",
             has && card->analysed ? PercentText(EfficiencyOf(*card)) : "");
  out += row("fluid_load_kN", "Fluid load, kN",
             has && card->fluid_load_kn ? Fixed(*card->fluid_load_kn, 2) : "");
  out += row("stroke_m", "Stroke, m", has ? Fixed(card->stroke_m, 2) : "");
  out += row("rate_spm", "Rate, 1/min", has ? Fixed(card->rate_spm, 2) : "");
  out += row("max_load_kN", "Peak load, kN", has ? Fixed(card->max_load_kn, 2) : "");
  out += row("min_load_kN", "Minimum load, kN", has ? Fixed(card->min_load_kn, 2) : "");
  out += row("card_area_kN_m", "Card area, kN\xC2\xB7m",
             has && card->card_area_kn_m ? Fixed(*card->card_area_kn_m, 2) : "");
  // The note paragraph is written even when it is empty, so its id is present on the page whether
  // or not a card is selected.
  out += "</dl><p id=\"condition-note\" class=\"note\">" +
         (has ? HtmlEscape(ConditionNote(ConditionOf(*card).name)) : "") + "</p>";
  // The runner-up and evidence come with the card's points (the page
  // script fills them in).
  out += "<details id=\"diagnosis\"><summary>Why this condition</summary><p id=\"runner-up\" "
         "class=\"note\"></p><table id=\"evidence\"><thead><tr><th>Measurement</th><th "
         "class=\"num\">Value</th><th class=\"num\">Threshold</th><th>For</th></tr></thead>"
         "<tbody></tbody></table></details>";
  return out;
}

// Takes events from the front of the vector, so the caller must pass them newest first for the
// closing note to hold. The flag with_well adds a link to the well, which the wells page needs and
// a single well's page does not.
std::string EventsList(const std::vector<Event>& events, bool with_well, size_t limit) {
  if (events.empty()) return "<p class=\"note\" id=\"no-events\">No changes and no gaps.</p>";
  std::string out = "<ol id=\"events\" class=\"events\">";
  size_t n = 0;
  for (const Event& e : events) {
    // The counter is compared before it is raised: with a limit of 100, the hundredth event is
    // written while n goes from 99 to 100, and the next one ends the loop.
    if (n++ == limit) break;
    // An event of kind "change" takes the shape and severity of the condition it changed to.
    // Events of other kinds, such as gaps, have no such condition and borrow the look of no_data.
    const Condition shown = e.kind == "change" ? ConditionNamed(e.to) : ConditionNamed("no_data");
    out += "<li class=\"event " + HtmlEscape(e.kind) + "\" data-kind=\"" + HtmlEscape(e.kind) +
           "\" data-well=\"" + HtmlEscape(e.well) + "\" data-card=\"" + HtmlEscape(e.card) + "\">";
    out += "<span class=\"shape sev" + std::to_string(shown.severity) + "\" aria-hidden=\"true\">" +
           ShapeOf(shown) + "</span> ";
    out += CardLink(e.well, e.card, HtmlEscape(e.time));
    if (with_well) {
      out += " <a class=\"well\" href=\"" + HtmlEscape(WellPath(e.well)) + "\">" +
             HtmlEscape(e.well) + "</a>";
    }
    out += " <span class=\"what\">" + HtmlEscape(EventText(e)) + "</span></li>";
  }
  out += "</ol>";
  // The total comes from the whole vector, not from the rows written, so 250 events under a limit
  // of 100 read "The newest 100 of 250 shown."
  if (events.size() > limit) {
    out += "<p class=\"note\">The newest " + std::to_string(limit) + " of " +
           std::to_string(events.size()) + " shown.</p>";
  }
  return out;
}

// A time to the minute, the whole time as its tooltip.
std::string Minutes(const std::string& time) {
  // The first 16 characters reach to the minute: "2026-11-30 08:15:42" shows as "2026-11-30
  // 08:15". A shorter or empty time is shown whole, since substr cuts at the end of the string.
  // The datetime attribute gets the form with 'T'.
  return "<time datetime=\"" + HtmlEscape(TimeInPath(time)) + "\" title=\"" + HtmlEscape(time) +
         "\">" + HtmlEscape(time.substr(0, 16)) + "</time>";
}

// A CSV field: quoted when it holds a separator, quote or line break.

}  // namespace

// Takes a share, not a percentage: 0.578 becomes "57.8 %". A value already multiplied by 100 would
// come out a hundred times too large.
std::string PercentText(double share) { return Fixed(share * 100, 1) + " %"; }
std::string ConfidenceText(double share) { return Fixed(share, 2); }
std::string ProductionText(double m3d) { return Fixed(m3d, 2); }

// Changes nothing but a blank at index 10, between date and clock time: "2026-11-30 08:15:42"
// becomes "2026-11-30T08:15:42". A bare date of ten characters, or a time that already has its
// 'T', comes back as it was, so applying it twice does no harm.
std::string TimeInPath(const std::string& time) {
  std::string t = time;
  if (t.size() > 10 && t[10] == ' ') t[10] = 'T';
  return t;
}

// The result is encoded for an address but not for HTML; the callers here pass it, or the longer
// address built on it, through HtmlEscape before it goes into an attribute.
std::string WellPath(const std::string& well) { return "/wells/" + PercentEncode(well); }

// The extension is given without its dot, and the time may be in its stored form, as TimeInPath
// converts it. Like WellPath, the result still needs HtmlEscape in an attribute.
std::string CardImagePath(const std::string& well, const std::string& time, const char* ext) {
  return WellPath(well) + "/cards/" + TimeInPath(time) + "." + ext;
}

namespace {

// The wells page's header: the field's newest card and the status window.
std::string WellsHeader(const FieldSummary& field) {
  // The string ends with an open main element, which WellsPage closes after the events, so
  // whatever is joined in between lies inside it.
  std::string body = "<header><h1>Wells</h1><a href=\"/today\" id=\"today-link\">Today</a> "
                     "<span class=\"note\">";
  body += field.newest.empty() ? std::string("no cards stored")
                               : "newest card " + HtmlEscape(field.newest);
  body += " \xC2\xB7 status over each well's last " + AgeText(field.settings.window_s) +
          " of cards (at most " + std::to_string(field.settings.window_cards) + ")</span><a class=\"download\" href=\"/wells.csv\" download>Wells as CSV</a>"
          "</header><main>";
  return body;
}

// The banner of a field whose newest card is older than the clock allows.
std::string StaleBanner(const FieldSummary& field, const std::string& clock_time) {
  const std::optional<int64_t> newest = SecondsOf(field.newest), clock = SecondsOf(clock_time);
  // No banner appears when either time cannot be read as seconds or when the card is newer than
  // the clock. The limit itself still counts as fresh: with stale_field_s at 3600, an age of 3600
  // gives none and 3601 gives one.
  if (!newest || !clock || *clock - *newest <= field.settings.stale_field_s) return {};
  return "<p id=\"stale\" class=\"banner\" role=\"alert\"><strong>No new cards.</strong> The "
         "field's newest card (" +
         HtmlEscape(field.newest) + ") is " + AgeText(*clock - *newest) +
         " older than the clock (" + HtmlEscape(clock_time) +
         " UTC): the statuses below are as of that card.</p>";
}

// Counts per status, most severe first; each a filter.
std::string StatusCounts(const FieldSummary& field) {
  // Counting by the status name leaves out statuses that no well has, so no chip reads zero. The
  // map also hands the names over in alphabetical order, which the sort below relies on.
  std::map<std::string, int> counts;
  for (const WellSummary& w : field.wells) ++counts[w.status.status];
  std::vector<Condition> present;
  for (const auto& [name, n] : counts) present.push_back(ConditionNamed(name));
  // A stable sort keeps statuses of equal severity in the map's alphabetical order, so the chips
  // do not change places between two loads of the same data.
  std::stable_sort(present.begin(), present.end(), [](const Condition& a, const Condition& b) {
    return a.severity > b.severity;
  });
  // The chip for all wells comes first, with an empty data-status and a link without a query,
  // which makes it the way back from a filter.
  std::string body =
      "<nav id=\"status-counts\" aria-label=\"Wells by status\"><a class=\"chip\" href=\"/\" "
      "data-status=\"\">all <b>" +
      std::to_string(field.wells.size()) + "</b></a>";
  for (const Condition& c : present) {
    // The name is percent-encoded for the query and then escaped for the attribute, while
    // data-status holds it without percent-encoding, as the rows' data-status does. The chip works
    // as an ordinary link when scripts are off.
    body += "<a class=\"chip sev" + std::to_string(c.severity) + "\" href=\"/?status=" +
            HtmlEscape(PercentEncode(c.name)) + "\" data-status=\"" + HtmlEscape(c.name) +
            "\"><span class=\"shape\" aria-hidden=\"true\">" + ShapeOf(c) + "</span>" +
            HtmlEscape(c.label) + " <b>" + std::to_string(counts[c.name]) + "</b></a>";
  }
  body += "</nav>";
  return body;
}

// The filter and the wells table's head, up to its body.
std::string WellsTableHead(size_t wells) {
  // The columns here must keep the order in which WellRow writes its cells. Each data-sort value
  // names a data- attribute on the rows, such as data-age or data-rods, so a new sortable column
  // needs both. The table and its body stay open for the rows, and WellsPage closes them.
  return "<div class=\"controls\"><input id=\"filter\" type=\"search\" placeholder=\"Filter wells\" "
         "aria-label=\"Filter wells\" autocomplete=\"off\"> <span id=\"shown\" class=\"note\"></span>"
         "</div><div class=\"table-wrap\"><table id=\"wells\" data-count=\"" +
         std::to_string(wells) +
         "\"><thead><tr><th data-sort=\"name\"><button type=\"button\">Well</button></th>"
         "<th data-sort=\"status\"><button type=\"button\">Status</button></th>"
         "<th class=\"opt\">Since</th>"
         "<th data-sort=\"age\"><button type=\"button\">Last card</button></th>"
         "<th class=\"opt\">Newest card</th>"
         "<th class=\"num\" data-sort=\"fillage\"><button type=\"button\">Fillage</button></th>"
         "<th class=\"num opt\" data-sort=\"production\"><button type=\"button\">Production, " +
         std::string(kM3d) +
         "</button></th><th class=\"num opt\">Efficiency</th><th class=\"num opt\">Confidence</th>"
         "<th class=\"num opt\" data-sort=\"rods\"><button type=\"button\">Rod loading</button></th>"
         "<th class=\"num opt\" data-sort=\"gearbox\"><button type=\"button\">Gearbox</button></th>"
         "<th class=\"num opt\" data-sort=\"fluid\"><button type=\"button\">Fluid level, m</button></th>"
         "<th class=\"num opt wide\">Cards 24 h</th><th class=\"opt wide\">Address</th></tr></thead>"
         "<tbody>";
}

// One well's row of the table; rank: its place in the field's order.
std::string WellRow(const WellSummary& well, int rank) {
  const WellStatus& s = well.status;
  const Condition status = ConditionNamed(s.status);
  const std::string link = HtmlEscape(WellPath(well.name));
  // Null when the well has no card at all; the figures below then turn into empty cells, and the
  // row keeps its full number of columns.
  const CardFigures* last = well.last ? &*well.last : nullptr;
  const Production production = last ? ProductionOf(*last) : Production{};
  std::string body;
  // The data- attributes carry plain numbers without units, finer than the cells show: a fillage
  // of 0.5783 stands here as "0.5783" and in its cell as "57.8 %". An empty attribute means the
  // figure is unknown, which keeps it apart from a real zero.
  body += "<tr class=\"well sev" + std::to_string(status.severity) + "\" data-href=\"" + link +
          "\" data-name=\"" + HtmlEscape(well.name) + "\" data-status=\"" +
          HtmlEscape(s.status) + "\" data-rank=\"" + std::to_string(rank) + "\" data-age=\"" +
          (s.last_card_age_s ? std::to_string(*s.last_card_age_s) : "") + "\" data-fillage=\"" +
          (last && last->fillage ? Fixed(*last->fillage, 4) : "") + "\" data-production=\"" +
          (last && last->analysed ? Fixed(production.m3d, 3) : "") + "\" data-rods=\"" +
          (well.rod_loading ? Fixed(*well.rod_loading, 4) : "") + "\" data-gearbox=\"" +
          (well.gearbox_loading ? Fixed(*well.gearbox_loading, 4) : "") + "\" data-fluid=\"" +
          (well.fluid_level_m ? Fixed(*well.fluid_level_m, 1) : "") + "\">";
  body += "<td><a href=\"" + link + "\">" + HtmlEscape(well.name) + "</a></td>";
  std::string count;
  // The count tells how many cards of the window agree with the status, for example "7/10". It is
  // left out for an empty window and for no_data, where there is no such share to show.
  if (s.window_cards > 0 && s.status != "no_data") {
    count = " <span class=\"count\">" + std::to_string(s.status_count) + "/" +
            std::to_string(s.window_cards) + "</span>";
  }
  body += Cell(ConditionBadge(status, count), "status");
  body += Cell(s.status_since.empty() ? "" : Minutes(s.status_since), "opt");
  std::string last_cell;
  if (last) {
    last_cell = CardLink(well.name, last->time, Minutes(last->time));
    // The age comes from the status and the card from the well's summary, so it is tested
    // separately; a card whose age is unknown keeps its link without the "ago" part.
    if (s.last_card_age_s) {
      last_cell += " <span class=\"age\">" + AgeText(*s.last_card_age_s) + " ago</span>";
    }
  }
  body += Cell(last_cell, "last");
  // The newest card's own condition, which may differ from the status two cells earlier, as that
  // one is drawn from the cards of the whole window.
  body += Cell(last ? ConditionBadge(ConditionOf(*last)) : "", "opt");
  body += Cell(last && last->fillage ? PercentText(*last->fillage) : "", "num fillage");
  // An unanalysed card gives an empty cell rather than a zero, which would read as a well that
  // produces nothing. The source word tells which of the two estimates the number is.
  body += Cell(last && last->analysed
                   ? ProductionText(production.m3d) + " <span class=\"source\">" +
                         (production.from_pump ? "pump" : "surface") + "</span>"
                   : "",
               "num opt");
  body += Cell(last && last->analysed ? PercentText(EfficiencyOf(*last)) : "", "num opt");
  body += Cell(s.confidence ? ConfidenceText(*s.confidence) : "", "num opt");
  // Loadings as shares of the limit, the fluid level above the pump.
  body += Cell(well.rod_loading ? PercentText(*well.rod_loading) : "", "num opt");
  body += Cell(well.gearbox_loading ? PercentText(*well.gearbox_loading) : "", "num opt");
  body += Cell(well.fluid_level_m ? Fixed(*well.fluid_level_m, 0) : "", "num opt");
  body += Cell(std::to_string(well.cards_24h), "num opt wide");
  body += Cell(HtmlEscape(well.address), "opt wide");
  body += "</tr>";
  return body;
}

}  // namespace

// The field pointer is dereferenced without a test, so the caller must set it. The wells are
// written in the order given, without sorting them here.
std::string WellsPage(const FieldView& view) {
  const FieldSummary& field = *view.field;
  std::string body = WellsHeader(field) + StaleBanner(field, view.clock) + StatusCounts(field) +
                     WellsTableHead(field.wells.size());
  int rank = 0;
  // The rank starts at 0 for the first well and goes into the row's data-rank, so the order the
  // field came in can be restored after another sort.
  for (const WellSummary& well : field.wells) body += WellRow(well, rank++);
  body += "</tbody></table></div>";
  body += "<section><h2>Events</h2><p class=\"note\">Condition changes and gaps over each "
          "well's recent cards, newest first.</p>" +
          EventsList(view.events, true, 100) + "</section>";
  // The script comes after main, so the table and the chips have been parsed by the time it runs.
  body += "</main><script src=\"/static/wells.js\"></script>";
  return Page("Wells", "", body);
}

std::string CsvField(const std::string& text) { return app::CsvCell(text); }

// Writes the header and then a row per well, with lines ended by CRLF. The header's names and the
// fields joined below are two lists that must keep the same order and number, because nothing else
// ties a value to its column.
std::string WellsCsv(const FieldSummary& field) {
  std::string out =
      "well,address,status,status_count,window_cards,status_since,last_card_time,"
      "last_card_age_s,confidence,newest_condition,fillage_pct,likely_production_m3_per_day,"
      "production_source,production_m3_per_day,displacement_m3_per_day,efficiency_pct,cards_24h\r\n";
  for (const WellSummary& w : field.wells) {
    const WellStatus& s = w.status;
    const CardFigures* last = w.last ? &*w.last : nullptr;
    const Production p = last ? ProductionOf(*last) : Production{};
    const bool analysed = last && last->analysed;
    // The status is written as its label, not as the internal name the page's filter uses. Unknown
    // figures leave their field empty but keep the comma, so later columns do not shift.
    // Percentages are bare numbers, 0.578 giving 57.8, as the column name already holds the unit.
    out += CsvField(w.name) + "," + CsvField(w.address) + "," + ConditionNamed(s.status).label +
           "," + std::to_string(s.status_count) + "," + std::to_string(s.window_cards) + "," +
           s.status_since + "," + s.last_card_time + "," +
           (s.last_card_age_s ? std::to_string(*s.last_card_age_s) : "") + "," +
           (s.confidence ? ConfidenceText(*s.confidence) : "") + "," +
           (last ? ConditionOf(*last).label : "") + "," +
           (last && last->fillage ? Fixed(*last->fillage * 100, 1) : "") + "," +
           (analysed ? ProductionText(p.m3d) : "") + "," +
           (analysed ? (p.from_pump ? "pump" : "surface card") : "") + "," +
           (analysed ? ProductionText(last->production_m3d) : "") + "," +
           (last && last->displacement_m3d ? ProductionText(*last->displacement_m3d) : "") + "," +
           (analysed ? Fixed(EfficiencyOf(*last) * 100, 1) : "") + "," +
           std::to_string(w.cards_24h) + "\r\n";
  }
  return out;
}

namespace {

// The well page's header, the opening of its main part and the note of
// an assumed well.
std::string WellHeader(const WellView& view) {
  // Escaped once and reused, both in the heading and attributes and in the command shown as an
  // example below.
  const std::string name = HtmlEscape(view.well);
  std::string body = "<header><a href=\"/\" id=\"back-to-wells\">Wells</a> \xE2\x80\xBA <h1>" +
                     name + "</h1></header>";
  // The main element carries the well, the period and the selected card's time as data- attributes
  // for the page script. An empty data-selected means the period has no card. The element is left
  // open here and closed in HistorySections.
  body += "<main id=\"well\" data-well=\"" + name + "\" data-from=\"" +
          HtmlEscape(view.period.from) + "\" data-to=\"" + HtmlEscape(view.period.to) +
          "\" data-selected=\"" + (view.selected ? HtmlEscape(view.selected->time) : "") + "\">";
  if (!view.assumed.empty()) {
    body += "<p class=\"assumed\" id=\"well-assumed\">Analysed with an assumed well (" +
            HtmlEscape(view.assumed) +
            "): the figures rest on these values until the well's own are given "
            "(<code>tervolin wells add " + name + " --pump-depth M --plunger MM --rods L:D</code>, "
            "then <code>tervolin reanalyze</code>).</p>";
  }
  return body;
}

// The period: date inputs, and quick ranges ending at the newest card.
std::string PeriodForm(const WellView& view) {
  std::string body;
  const std::string base = WellPath(view.well);
  // Builds a link to the days before the newest card, not before the present moment, so a well
  // that went quiet long ago still gets ranges with cards in them. A well without a newest card
  // falls back to the end of the shown period. The address is escaped as a whole, which also turns
  // the '&' between its parameters into an entity.
  auto range = [&](const char* label, int days) {
    const std::string end = view.latest.empty() ? view.period.to : view.latest;
    return "<a class=\"range\" href=\"" +
           HtmlEscape(base + "?from=" + TimeInPath(AddDays(end, -days)) + "&to=" + TimeInPath(end)) +
           "\">" + label + "</a>";
  };
  // Dates typed and shown as every other date is, yyyy-mm-dd (a date
  // input shows the browser's locale, 11/30/2026).
  const std::string iso =
      "type=\"text\" inputmode=\"numeric\" pattern=\"[0-9]{4}-[0-9]{2}-[0-9]{2}\" "
      "placeholder=\"yyyy-mm-dd\" size=\"10\" maxlength=\"10\"";
  // Without an action the form submits to the page's own address, and a GET form replaces the
  // query, so a card chosen there is dropped when the period changes. The inputs hold the date
  // alone, the first ten characters, while the note beside them gives both ends of the period in
  // full. The count is of the cards passed in; when the list was truncated it is not the period's
  // total.
  body += "<form id=\"period\" method=\"get\"><label>From <input " + iso +
          " name=\"from\" value=\"" + HtmlEscape(view.period.from.substr(0, 10)) +
          "\"></label> <label>To <input " + iso + " name=\"to\" value=\"" +
          HtmlEscape(view.period.to.substr(0, 10)) + "\"></label> <button>Show</button> " +
          range("24 h", 1) + " " + range("7 d", 7) + " " + range("30 d", 30) +
          " <span class=\"note\">" + HtmlEscape(view.period.from) + " to " +
          HtmlEscape(view.period.to) + ", " + std::to_string(view.cards.size()) + " cards" +
          (view.truncated ? ", the first " + std::to_string(view.cards.size()) + " shown" : "") +
          "</span></form>";
  return body;
}

// The selected card's picture, figures and the reference overlay.
std::string SelectedCard(const WellView& view) {
  const std::string name = HtmlEscape(view.well);
  std::string body;
  body += "<section class=\"selected\"><div class=\"plot\">";
  // The stepper, the downloads and the picture need a card's time for their addresses, so a period
  // without one gets a note in their place.
  if (view.selected) {
    body += "<div class=\"stepper\"><button id=\"prev-card\" type=\"button\" "
            "title=\"previous card (\xE2\x86\x90)\">\xE2\x86\x90 Previous</button> "
            "<button id=\"next-card\" type=\"button\" title=\"next card (\xE2\x86\x92)\">Next "
            "\xE2\x86\x92</button> <a id=\"png-link\" href=\"" +
            HtmlEscape(CardImagePath(view.well, view.selected->time, "png")) +
            "\" download>PNG</a> <a id=\"csv-link\" href=\"" +
            HtmlEscape(CardImagePath(view.well, view.selected->time, "csv")) +
            "\" download>CSV</a></div>";
    // The fixed width and height let the browser reserve the space before the picture arrives, so
    // the page does not jump.
    body += "<img id=\"card-image\" width=\"641\" height=\"481\" alt=\"card of " + name + " at " +
            HtmlEscape(view.selected->time) + "\" src=\"" +
            HtmlEscape(CardImagePath(view.well, view.selected->time, "png")) + "\">";
  } else {
    body += "<p class=\"note\">No card in this period.</p>";
  }
  // The side panel is built in either case: FiguresBlock accepts null, and the reference buttons
  // and canvas stay present under their ids.
  body += "</div><div class=\"side\"><h2>Selected card</h2>" + FiguresBlock(view.selected) +
          "<div class=\"reference\"><button id=\"keep-reference\" type=\"button\">Keep as "
          "reference</button> <button id=\"clear-reference\" type=\"button\">Clear</button>"
          "<p id=\"reference-label\" class=\"note\"></p></div>"
          "<canvas id=\"overlay\" width=\"360\" height=\"260\" aria-label=\"selected card over "
          "the reference card: surface and pump cards, kN against m\"></canvas></div></section>";
  return body;
}

// The selected card's loading (rods, intake, power, torque): the page
// script draws it from the card's JSON.
std::string LoadingSection() {
  std::string body;
  // Fixed markup that depends on nothing in the view. The section starts hidden, so a reader
  // without scripts sees no empty frames; the permissible load figure is hidden on its own as
  // well, so it can stay away while the others show.
  body +=
      "<section id=\"loading\" hidden><h2>Loading</h2><div class=\"loading-parts\">"
      "<figure><figcaption>Rods: share of the modified Goodman range at each taper's top"
      "</figcaption><svg id=\"rod-bars\" width=\"440\" height=\"40\" role=\"img\" "
      "aria-label=\"Goodman loading by taper\"></svg><p id=\"rods-note\" class=\"note\">"
      "</p></figure>"
      "<figure><figcaption>Intake pressure and fluid level</figcaption><svg id=\"fluid-level\" "
      "width=\"240\" height=\"220\" viewBox=\"0 0 240 220\" role=\"img\" "
      "aria-label=\"fluid level in the well\">"
      "</svg><p id=\"intake-note\" class=\"note\"></p></figure>"
      "<figure><figcaption>Gearbox torque over the crank angle</figcaption>"
      "<div id=\"torque-chart\" class=\"chart\"></div><p id=\"torque-note\" "
      "class=\"note\"></p></figure>"
      "<figure id=\"permissible\" hidden><figcaption>Permissible load: where the gearbox "
      "reaches its rating, with the surface card</figcaption><svg id=\"permissible-load\" "
      "width=\"420\" height=\"220\" viewBox=\"0 0 420 220\" role=\"img\" "
      "aria-label=\"permissible load over the stroke with the surface card\"></svg>"
      "</figure>"
      "<dl id=\"loading-figures\"></dl></div></section>";
  return body;
}

// The timeline, the events and the trends.
std::string HistorySections(const WellView& view) {
  std::string body;
  // The option values are the same keys FiguresBlock uses as data-key, so renaming a figure means
  // changing both places.
  body +=
      "<section><h2>Timeline</h2><label class=\"note\">Dots show <select id=\"timeline-value\">"
      "<option value=\"fillage\">fillage</option>"
      "<option value=\"likely_production_m3_per_day\">production</option>"
      "<option value=\"likely_efficiency\">efficiency</option></select></label>"
      "<div id=\"timeline\" class=\"chart\"></div></section>";
  // The well's name is left out of the entries because the page is about one well, and the limit
  // is 200 against the 100 of the wells page.
  body += "<section><h2>Events</h2>" + EventsList(view.events, false, 200) + "</section>";
  // Ends the main element opened in WellHeader, so anything joined after this function falls
  // outside it.
  body +=
      "<section><h2>Trends</h2><div id=\"trends\" class=\"chart\"></div>"
      "<div id=\"load-trends\" class=\"chart\"></div></section></main>";
  return body;
}

// The cards as JSON, so the page needs no second read.
std::string CardsData(const WellView& view) {
  std::string body;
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
  // HtmlEscape would be wrong here: entities are not decoded inside a script element, so they
  // would end up in the parsed strings.
  body += "<script type=\"application/json\" id=\"cards-data\">" + data + "</script>";
  return body;
}

}  // namespace

std::string WellPage(const WellView& view) {
  // The header has to come first and the history last among the visible parts, as they open and
  // close main. The advice goes in as it is, so it must already be finished, escaped HTML. The
  // cards' data precedes the scripts, so its element exists when they run.
  std::string body = WellHeader(view) + PeriodForm(view) + view.advice_html + SelectedCard(view) +
                     LoadingSection() + HistorySections(view) + CardsData(view);
  // Scripts without defer or async run in document order, so the chart library is loaded before
  // the page's own script.
  body +=
      "<script src=\"/static/uPlot.iife.min.js\"></script>"
      "<script src=\"/static/well.js\"></script>";
  return Page(view.well, "<link rel=\"stylesheet\" href=\"/static/uPlot.min.css\">", body);
}

std::string ErrorPage(int status, const std::string& message,
                      const std::vector<std::string>& wells_meant) {
  // Tests 404 first, then the server errors, and calls everything else a bad request: 503 gives
  // "The field could not be read", 400 gives "Bad request".
  const char* title = status == 404 ? "Not found" : status >= 500 ? "The field could not be read"
                                                                  : "Bad request";
  std::string meant;
  for (const std::string& well : wells_meant) {
    // The first well opens the paragraph and later ones are set off by a comma, so two wells read
    // "Did you mean A, B?". With no wells the string stays empty and the paragraph is left out.
    meant += (meant.empty() ? "<p id=\"meant\">Did you mean " : ", ") + std::string("<a href=\"") +
             HtmlEscape(WellPath(well)) + "\">" + HtmlEscape(well) + "</a>";
  }
  if (!meant.empty()) meant += "?</p>";
  // The message is escaped because it may repeat what the request contained. Going back needs
  // scripts, so a plain link to all wells stands beside it for readers without them.
  std::string body = "<header><a href=\"/\">Wells</a> \xE2\x80\xBA <h1>" + std::string(title) +
                     "</h1></header><main class=\"error\"><p id=\"error-message\">" +
                     HtmlEscape(message) + "</p>" + meant +
                     "<p><a href=\"javascript:history.back()\" "
                     "id=\"go-back\">\xE2\x86\x90 Back</a> \xC2\xB7 <a href=\"/\">All wells</a>"
                     "</p><p class=\"note\">HTTP " +
                     std::to_string(status) + "</p></main>";
  return Page(title, "", body);
}

}  // namespace tervolin::serve
