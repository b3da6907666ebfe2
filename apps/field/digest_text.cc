// The digest as Markdown and HTML.
#include "field/digest_text.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "field/well_condition_rows.h"

namespace tervolin::app {
namespace {

// Turns a field's advice into the digest, as Markdown or as HTML. Both writers first call
// SplitDigest, then write the wells that need action in full, the changed ones as one list line
// each, and the rest through RestLine as a single sentence. They share the helpers for headings,
// numbers and figures, so the two forms word these alike; in HTML such text also passes through
// HtmlText. The page writer puts a head and a style sheet around the fragment, and the class names
// the fragment emits are the ones that sheet selects.
std::string Urgency(AdviceUrgency u) {
  switch (u) {
    case AdviceUrgency::kNow: return "now";
    case AdviceUrgency::kToday: return "today";
    case AdviceUrgency::kThisWeek: return "this week";
    case AdviceUrgency::kWatch: return "watch";
    case AdviceUrgency::kNone: break;
  }
  return "nothing to do";
}

// Precision follows size: 5 gives "5", 4.875 two decimals, 12.34 "12.3" and 123.4 "123". Below
// 0.01 three significant digits are kept, since two decimals would show 0.00123 as 0.00.
std::string Number(double v) {
  char text[64];
  const double a = std::abs(v);
  // Zero is whole and ends here, which is why the next test can ask for a > 0.
  if (v == std::floor(v) && a < 1e6) {
    std::snprintf(text, sizeof text, "%.0f", v);
  } else if (a > 0 && a < 0.01) {
    std::snprintf(text, sizeof text, "%.3g", v);
  } else {
    std::snprintf(text, sizeof text, a >= 100 ? "%.0f" : a >= 10 ? "%.1f" : "%.2f", v);
  }
  return text;
}

std::string Heading(const FieldAdvice& f) {
  return "Tervolin digest, " + f.now_time.substr(0, 16);
}

std::string Period(const FieldAdvice& f) {
  return "as of the field's newest card, " + f.now_time + "; changes of the last " +
         AgeText(f.since_s) + "; " + std::to_string(f.wells.size()) + " wells";
}

}  // namespace

// The parts point into field.wells, so field must outlive them and its wells must not be moved
// meanwhile. Each well lands in exactly one part: one that needs action stays out of changed even
// when it has events.
DigestParts SplitDigest(const FieldAdvice& field) {
  DigestParts p;
  for (const WellAdviceEntry& w : field.wells) {
    if (NeedsAction(w)) p.action.push_back(&w);
    else if (!w.events.empty()) p.changed.push_back(&w);
    else p.rest.push_back(&w);
  }
  return p;
}

std::string RestLine(const std::vector<const WellAdviceEntry*>& rest) {
  if (rest.empty()) return "no other wells";
  // Keyed by the words shown, so the groups come out in alphabetical order, not by urgency:
  // "nothing to do" stands before "to watch".
  std::map<std::string, std::vector<std::string>> by;
  for (const WellAdviceEntry* w : rest) {
    // Needs at least one advice per well, as front() of an empty vector is undefined. The first
    // advice alone decides the group.
    const Advice& a = w->advice.advice.front();
    by[a.kind == AdviceKind::kNothingToDo ? "nothing to do" : Urgency(a.urgency) == "watch" ? "to watch" : Urgency(a.urgency)]
        .push_back(w->well);
  }
  std::string out = std::to_string(rest.size()) + (rest.size() == 1 ? " more well: " : " more wells: ");
  bool first = true;
  for (const auto& [what, wells] : by) {
    out += (first ? "" : ", ") + std::to_string(wells.size()) + " " + what;
    if (what != "nothing to do") {
      out += " (";
      // At most eight names: a group of ten shows its full count, eight wells and then "...".
      for (size_t i = 0; i < wells.size() && i < 8; ++i) out += (i ? ", " : "") + wells[i];
      if (wells.size() > 8) out += ", ...";
      out += ")";
    }
    first = false;
  }
  return out;
}

std::string FigureText(const AdviceFigure& f) {
  std::string unit = f.unit;
  double v = f.value;
  // A figure without a unit is taken as a fraction and shown in percent, 0.5 as "50 %", unless its
  // name contains "cards", which marks a plain count.
  if (unit.empty() && f.name.find("cards") == std::string::npos) unit = "%", v *= 100;
  // A fraction per day becomes percentage points: 0.125 is shown as "12.5 points/d".
  if (unit == "/d") unit = "points/d", v *= 100;
  std::string text = f.name + " " + Number(v) + (unit.empty() ? "" : " " + unit);
  return text + " (" + std::string(AdviceBasisName(f.basis)) + ")";
}

// Goes byte by byte, so an & it has just written is not escaped again and UTF-8 sequences pass
// unchanged. The single quote is left alone, so attribute values built with it must stand in
// double quotes, as they do here.
std::string HtmlText(const std::string& t) {
  std::string out;
  for (char c : t) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string DigestMarkdown(const FieldAdvice& field, const PictureOf& picture) {
  const DigestParts p = SplitDigest(field);
  std::string md = "# " + Heading(field) + "\n\n" + Period(field) + "\n\n";
  md += "## Needs action (" + std::to_string(p.action.size()) + ")\n\n";
  if (p.action.empty()) md += "No well needs action.\n\n";
  for (const WellAdviceEntry* w : p.action) {
    md += "### " + w->well + ": " + Urgency(w->advice.urgency) + "\n\n";
    md += "Status: " + StatusText(w->advice) + "\n\n";
    // picture must hold a callable, even one that returns "" for every well; calling an empty
    // std::function throws. It is asked once for each well that needs action and not for the
    // others.
    if (const std::string pic = picture(*w); !pic.empty()) {
      md += "![" + w->well + " card of " + w->newest_time + "](" + pic + ")\n\n";
    }
    for (const Advice& a : w->advice.advice) {
      // The two spaces before the line break are Markdown's hard break; the indent keeps the
      // reason inside the list item.
      md += "- **" + a.action + "** (" + Urgency(a.urgency) + ")  \n  " + a.reason + "\n";
      for (size_t i = 0; i < a.measures.size(); ++i) {
        md += "  " + std::to_string(i + 1) + ". " + a.measures[i] + "\n";
      }
      if (!a.figures.empty()) {
        // The blank line starts a new paragraph in the same item; without it the figures would run
        // on from the reason or the last measure.
        md += "  \n  ";
        for (size_t i = 0; i < a.figures.size(); ++i) md += (i ? "; " : "") + FigureText(a.figures[i]);
        md += "\n";
      }
    }
    md += "\n";
  }
  md += "## Changed (" + std::to_string(p.changed.size()) + ")\n\n";
  if (p.changed.empty()) md += "No other well changed.\n";
  for (const WellAdviceEntry* w : p.changed) {
    md += "- " + w->well + ": " + StatusText(w->advice) + "; ";
    for (size_t i = 0; i < w->events.size(); ++i) {
      // Drops the first five characters and keeps the next eleven: "2024-03-05 06:30:00" would
      // give "03-05 06:30".
      md += (i ? ", " : "") + TableTimeOf(w->events[i].time_s).substr(5, 11) + " " + w->events[i].text;
    }
    md += "; " + w->advice.advice.front().action + "\n";
  }
  md += "\n## The rest\n\n" + RestLine(p.rest) + "\n";
  return md;
}

std::string DigestHtmlFragment(const FieldAdvice& field, const PictureOf& picture,
                               const std::function<std::string(const std::string&)>& well_href) {
  const DigestParts p = SplitDigest(field);
  auto name = [&](const std::string& well) {
    // well_href, unlike picture, may be an empty function; then, or when it returns "", the name
    // is written without a link.
    const std::string href = well_href ? well_href(well) : "";
    return href.empty() ? HtmlText(well) : "<a href=\"" + HtmlText(href) + "\">" + HtmlText(well) + "</a>";
  };
  std::string h = "<section class=\"digest\">\n<p class=\"period\">" + HtmlText(Period(field)) + "</p>\n";
  h += "<h2>Needs action (" + std::to_string(p.action.size()) + ")</h2>\n";
  if (p.action.empty()) h += "<p>No well needs action.</p>\n";
  for (const WellAdviceEntry* w : p.action) {
    // The class takes AdviceUrgencyName rather than the wording of Urgency, whose "this week" has
    // a space and would split into two classes. The style sheet's .urgency-this_week relies on
    // this.
    h += "<article class=\"advice urgency-" + std::string(AdviceUrgencyName(w->advice.urgency)) +
         "\">\n<h3>" + name(w->well) + " <span class=\"urgency\">" + HtmlText(Urgency(w->advice.urgency)) +
         "</span></h3>\n";
    if (const std::string pic = picture(*w); !pic.empty()) {
      h += "<img class=\"thumb\" width=\"320\" height=\"240\" alt=\"" +
           HtmlText(w->well + " card of " + w->newest_time) + "\" src=\"" + HtmlText(pic) + "\">\n";
    }
    h += "<p class=\"status\">" + HtmlText(StatusText(w->advice)) + "</p>\n<ul>\n";
    for (const Advice& a : w->advice.advice) {
      h += "<li><strong>" + HtmlText(a.action) + "</strong> <em>(" + HtmlText(Urgency(a.urgency)) +
           ")</em><br>" + HtmlText(a.reason);
      if (!a.measures.empty()) {
        h += "<ol>";
        for (const std::string& m : a.measures) h += "<li>" + HtmlText(m) + "</li>";
        h += "</ol>";
      }
      if (!a.figures.empty()) {
        h += "<div class=\"figures\">";
        for (size_t i = 0; i < a.figures.size(); ++i) {
          // The basis doubles as the class, which lets the style sheet colour assumed figures
          // differently.
          h += std::string(i ? "; " : "") + "<span class=\"" +
               std::string(AdviceBasisName(a.figures[i].basis)) + "\">" + HtmlText(FigureText(a.figures[i])) +
               "</span>";
        }
        h += "</div>";
      }
      h += "</li>\n";
    }
    h += "</ul>\n</article>\n";
  }
  h += "<h2>Changed (" + std::to_string(p.changed.size()) + ")</h2>\n";
  if (p.changed.empty()) h += "<p>No other well changed.</p>\n";
  else h += "<ul class=\"changed\">\n";
  // The ul around these items is opened just above and closed below under the same condition, so
  // an empty part leaves no empty list.
  for (const WellAdviceEntry* w : p.changed) {
    h += "<li>" + name(w->well) + ": " + HtmlText(StatusText(w->advice)) + "; ";
    for (size_t i = 0; i < w->events.size(); ++i) {
      h += (i ? ", " : "") + HtmlText(TableTimeOf(w->events[i].time_s).substr(5, 11) + " " + w->events[i].text);
    }
    h += "; " + HtmlText(w->advice.advice.front().action) + "</li>\n";
  }
  if (!p.changed.empty()) h += "</ul>\n";
  h += "<h2>The rest</h2>\n<p class=\"rest\">" + HtmlText(RestLine(p.rest)) + "</p>\n</section>\n";
  return h;
}

// Passes no well_href, so the page stands without links to well pages. The heading is used twice,
// as title and as h1; the fragment itself starts at h2.
std::string DigestHtmlPage(const FieldAdvice& field, const PictureOf& picture) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" +
         HtmlText(Heading(field)) +
         "</title>\n<style>body{font-family:sans-serif;max-width:60em;margin:1em auto;padding:0 1em}"
         "article{border-top:1px solid #ccc;padding:.5em 0;overflow:auto}"
         ".thumb{float:right;margin:0 0 .5em 1em;border:1px solid #ddd}"
         ".urgency{font-size:.8em;color:#fff;background:#777;padding:.1em .4em;border-radius:.3em}"
         ".urgency-now .urgency{background:#b00}.urgency-today .urgency{background:#d60}"
         ".urgency-this_week .urgency{background:#a80}.figures{font-size:.85em;color:#444}"
         ".assumed{color:#a40}</style></head>\n<body>\n<h1>" +
         HtmlText(Heading(field)) + "</h1>\n" + DigestHtmlFragment(field, picture, nullptr) +
         "</body></html>\n";
}

}  // namespace tervolin::app
