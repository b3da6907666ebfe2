// WriteDigestPdf and DrawCardThumbnail.
#include "cli/digest_pdf.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "field/digest_text.h"
#include "field/pump_rows.h"
#include "tervolin/gbk.h"
#include "tervolin/image_dc.h"
#include "tervolin/pump_card_plot.h"

namespace tervolin::app {
namespace {

// Lays the digest out as PDF pages and draws the single pump card plot that both the PDF and the
// command's PNG pictures use. WriteDigestPdf owns the surface and the page count and lends both to
// a Flow, which keeps the vertical position and breaks pages as text is written. Plots bypass the
// Flow: they are drawn straight on the surface under a temporary scale, so room for them must be
// reserved first. Finish comes last and its status is the result.
constexpr int kWidth = 842, kHeight = 595, kMargin = 36;  // A4 landscape, points
constexpr int kThumbW = 340, kThumbH = 190;
// Multiplying first matters in integers: 640 * 190 / 340 is 357, while 190 / 340 alone would be 0.
// Scaled back by 340 / 640 the plot is just under 190 high.
constexpr int kPlotW = 640, kPlotH = kPlotW * kThumbH / kThumbW;

// Text flowing down the page, wrapped at a width, onto new pages as it fills.
class Flow {
 public:
  // Keeps references to the caller's surface and counter, which must outlive the Flow.
  // CreatePointFont takes tenths of a point, so 75 is 7.5 points.
  Flow(ImageDC& dc, int* pages) : dc_(dc), pages_(pages) {
    body_.CreatePointFont(75, "Sans");
    bold_.CreatePointFont(95, "Sans Bold");
    title_.CreatePointFont(140, "Sans Bold");
  }
  int y() const { return y_; }
  void Skip(int units) { y_ += units; }
  // Starts a new page when fewer than units remain.
  void Need(int units) {
    // The last usable position is 595 - 36 = 559: a request for 216 units stays on the page from y
    // 343 and moves to a new one from 344.
    if (y_ + units <= kHeight - kMargin) return;
    (void)dc_.NewPage();  // a PDF surface: cannot fail before Finish
    ++*pages_;
    y_ = kMargin;
  }
  void Title(const std::string& text) { Write(text, &title_, kMargin, kWidth - 2 * kMargin, 6); }
  void Heading(const std::string& text, int x = kMargin, int w = kWidth - 2 * kMargin) {
    Write(text, &bold_, x, w, 3);
  }
  void Text(const std::string& text, int x = kMargin, int w = kWidth - 2 * kMargin) {
    Write(text, &body_, x, w, 1);
  }

 private:
  // Splits at spaces and fills lines greedily, then adds the after gap. The font is selected
  // before measuring, as the widths and heights depend on it, and the old one is put back at the
  // end.
  void Write(const std::string& utf8, CFont* font, int x, int width, int after) {
    CFont* old = dc_.SelectObject(font);
    std::vector<std::string> words;
    size_t at = 0;
    while (at < utf8.size()) {
      size_t end = utf8.find(' ', at);
      if (end == std::string::npos) end = utf8.size();
      words.push_back(utf8.substr(at, end - at));
      at = end + 1;
    }
    std::string line;
    auto flush = [&] {
      const CString gbk(Utf8ToGbk(line).c_str());
      const int h = dc_.GetTextExtent(gbk).cy;
      // Must come before TextOut, since it may move y_ to the top of a new page; a paragraph can
      // thus break between any two lines.
      Need(h);
      dc_.TextOut(x, y_, gbk);
      y_ += h;
      line.clear();
    };
    for (const std::string& w : words) {
      const std::string longer = line.empty() ? w : line + " " + w;
      // The empty-line test lets a word wider than the column stand alone on its line instead of
      // flushing an empty one first.
      if (!line.empty() && dc_.GetTextExtent(CString(Utf8ToGbk(longer).c_str())).cx > width) {
        flush();
        line = w;
      } else {
        line = longer;
      }
    }
    if (!line.empty()) flush();
    y_ += after;
    dc_.SelectObject(old);
  }

  ImageDC& dc_;
  int* pages_;
  int y_ = kMargin;
  CFont body_, bold_, title_;
};

}  // namespace

// The same time as both ends of the filter selects the newest card, and the first match is used.
// Each failure returns before the drawing call, so the caller can put text in the plot's place.
Status DrawCardThumbnail(Database& db, const WellAdviceEntry& w, CDC* dc, CRect rect) {
  if (w.newest_time.empty()) return Status::NotFound("no card");
  CardFilter one{w.well, w.newest_time, w.newest_time};
  one.pump_cards = true;
  Result<std::vector<StoredFigure>> cards = db.ReadCards(one);
  if (!cards.ok()) return cards.status();
  if (cards->empty()) return Status::NotFound("no card at " + w.newest_time);
  Result<CardPumpCard> card = PumpCardOfCard(db, cards->front().card, w.well, cards->front().pump_card);
  if (!card.ok()) return card.status();
  DrawPumpCardPlot(dc, rect, card->input, card->pump, {});
  return Status::Ok();
}

Status WriteDigestPdf(Database& db, const FieldAdvice& field, const std::string& path, int* pages) {
  Result<std::unique_ptr<ImageDC>> made = ImageDC::Create(path, kWidth, kHeight);
  if (!made.ok()) return made.status();
  ImageDC& dc = **made;
  // Starts at 1 because the surface opens on its first page and Flow counts just the pages it
  // adds.
  int count = 1;
  Flow flow(dc, &count);
  const DigestParts parts = SplitDigest(field);
  flow.Title("Tervolin digest, " + field.now_time.substr(0, 16));
  flow.Text("As of the field's newest card, " + field.now_time + "; changes of the last " +
            std::to_string(field.since_s / 3600) + " h; " + std::to_string(field.wells.size()) +
            " wells; " + std::to_string(parts.action.size()) + " need action.");
  flow.Skip(8);
  flow.Heading("Needs action (" + std::to_string(parts.action.size()) + ")");
  if (parts.action.empty()) flow.Text("No well needs action.");
  // The text column begins at 36 + 340 + 16 = 392 and is 842 - 36 - 392 = 414 wide.
  const int text_x = kMargin + kThumbW + 16, text_w = kWidth - kMargin - text_x;
  for (const WellAdviceEntry* w : parts.action) {
    // Reserves the heading and the plot together, since the plot is not drawn through the Flow and
    // could not move to a new page by itself.
    flow.Need(kThumbH + 26);
    std::string urgency(AdviceUrgencyName(w->advice.urgency));
    std::replace(urgency.begin(), urgency.end(), '_', ' ');
    flow.Heading(w->well + ": " + urgency + ", " +
                 StatusText(w->advice) + "; newest card " + w->newest_time);
    // Marks the plot's upper edge and, later, where the next well may start. Text ending at top +
    // 60 is followed by a skip of 140 to clear the picture; a y at or above top means the text
    // went on to a new page, where a small gap is enough.
    const int top = flow.y();
    // The plot drawn at a size its labels fit (kPlotW x kPlotH), scaled
    // onto the page.
    constexpr double kScale = static_cast<double>(kThumbW) / kPlotW;
    (void)dc.SetTransform(kScale, kMargin, top);  // finite, above 0: cannot fail before Finish
    // The failure is kept rather than returned, so the scale is reset before the replacement text
    // is written in page units.
    const bool drawn = DrawCardThumbnail(db, *w, &dc, CRect(0, 0, kPlotW, kPlotH)).ok();
    (void)dc.SetTransform(1, 0, 0);
    if (!drawn) flow.Text("(no pump card of its newest card to draw)", text_x, text_w);
    flow.Skip(4);
    for (const Advice& a : w->advice.advice) {
      flow.Heading(a.action, text_x, text_w);
      flow.Text(a.reason, text_x, text_w);
      for (size_t i = 0; i < a.measures.size(); ++i) {
        flow.Text(std::to_string(i + 1) + ". " + a.measures[i], text_x + 8, text_w - 8);
      }
      std::string figures;
      for (size_t i = 0; i < a.figures.size(); ++i) {
        figures += (i ? "; " : "") + FigureText(a.figures[i]);
      }
      if (!figures.empty()) flow.Text(figures, text_x, text_w);
      flow.Skip(4);
    }
    // The next well starts below both the picture and the text.
    if (flow.y() < top + kThumbH + 10 && flow.y() > top) flow.Skip(top + kThumbH + 10 - flow.y());
    else flow.Skip(10);
  }
  flow.Skip(6);
  flow.Heading("Changed (" + std::to_string(parts.changed.size()) + ")");
  if (parts.changed.empty()) flow.Text("No other well changed.");
  for (const WellAdviceEntry* w : parts.changed) {
    std::string events;
    for (size_t i = 0; i < w->events.size(); ++i) {
      events += (i ? ", " : "") + w->events[i].text;
    }
    // front() needs at least one advice in each changed well.
    flow.Text(w->well + ": " + StatusText(w->advice) + "; " + events + "; " +
              w->advice.advice.front().action);
  }
  flow.Skip(6);
  flow.Heading("The rest");
  flow.Text(RestLine(parts.rest));
  // Set before Finish, so the count is stored even if Finish fails; it stays untouched when the
  // surface cannot be created.
  if (pages) *pages = count;
  return dc.Finish();
}

}  // namespace tervolin::app
