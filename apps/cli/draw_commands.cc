// tervolin chart, report, panel and trend: pictures through the drawing
// exports (GTVIEW_DLL, DrawReport_URDLL, drawmsg_DLL) and the command's own
// trend plot, on a picture-file surface (PNG, SVG or PDF by the name).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cli/capture.h"
#include "cli/card_checks.h"
#include "cli/commands.h"
#include "cli/read_cards.h"
#include "cli/trend_plot.h"
#include "field/address_text.h"
#include "field/card_filter.h"
#include "field/folder_settings.h"
#include "field/input_file.h"
#include "field/pump_rows.h"
#include "field/well_params.h"
#include "tervolin/exports.h"
#include "tervolin/gbk.h"
#include "tervolin/image_dc.h"
#include "tervolin/pump_card.h"
#include "tervolin/pump_card_plot.h"

namespace tervolin::app {
namespace {

// Draws with draw on a new picture file of width x height and writes it.
template <typename Draw>
Status WritePicture(const std::string& path, int width, int height, Draw draw) {
  Result<std::unique_ptr<ImageDC>> dc = ImageDC::Create(path, width, height);
  if (!dc.ok()) return dc.status();
  draw(**dc);
  return (*dc)->Finish();
}

// "well K-1 from 2026-12-01" for the message of an empty selection.
std::string Described(const CardFilter& filter) {
  std::string text;
  if (filter.well) text += "well " + *filter.well;
  if (filter.from) text += std::string(text.empty() ? "" : " ") + "from " + *filter.from;
  if (filter.to) text += std::string(text.empty() ? "" : " ") + "to " + *filter.to;
  return text.empty() ? "(the field has no cards)" : text;
}

std::time_t TimeOf(const std::string& padded) {
  std::tm tm{};
  if (std::sscanf(padded.c_str(), "%d-%d-%d %d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                  &tm.tm_hour, &tm.tm_min, &tm.tm_sec) != 6) {
    return 0;
  }
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  return timegm(&tm);
}

}  // namespace

int RunChart(const Console& console, const ChartOptions& options) {
  CardFilter one{options.well, options.time, options.time};
  Result<CardList> cards = ReadCards(one);
  if (!cards.ok()) return console.Fail(cards.status());
  if (cards->empty()) {
    return console.Fail("no stored card of well " + options.well + " at " + options.time);
  }
  // A day (or a minute) may select several cards: the first is drawn.
  size_t matched = 0;
  for (const FigureS* c = cards->head(); c != nullptr; c = c->next) ++matched;
  const std::string& drawn_time = cards->time(0);
  // The chart's outline runs along its rectangle's right and bottom edges:
  // one unit inside the picture, which is then exactly the size asked for.
  const CRect rect(0, 0, options.width - 1, options.height - 1);
  Status written;
  if (options.classic) {
    FigureS* rest = cards->head()->next;
    cards->head()->next = nullptr;  // the first card alone
    written = WritePicture(options.output, options.width, options.height,
                           [&](ImageDC& dc) { GTVIEW_DLL(&dc, rect, cards->head()); });
    cards->head()->next = rest;
  } else {
    // The surface card and its pump card, from the well's parameters.
    Result<std::unique_ptr<Database>> db = OpenFolderDatabase();
    if (!db.ok()) return console.Fail(db.status());
    const FigureS& stored = *cards->head();
    Result<CardPumpCard> card = PumpCardOfCard(
        **db, stored, options.well,
        ReadStoredPumpCard(**db, options.well, drawn_time));
    if (!card.ok() && card.status().code() == ErrorCode::kNotFound) {
      return console.Fail(card.status().message() + "; --classic draws the card alone");
    }
    if (!card.ok()) return console.Fail(card.status().message());
    const PumpCardPlotOptions plot{options.well + "  " + drawn_time};
    written = WritePicture(options.output, options.width, options.height, [&](ImageDC& dc) {
      DrawPumpCardPlot(&dc, rect, card->input, card->pump, plot);
    });
  }
  if (!written.ok()) return console.Fail(written);
  console.out << "wrote " << options.output << ": well " << options.well << ", card of "
              << drawn_time;
  if (matched > 1)
    console.out << " (the first of " << matched << " cards from " << options.time << ")";
  console.out << "\n";
  return kExitOk;
}

int RunReport(const Console& console, const CardFilter& filter, const std::string& output,
              Paper paper) {
  Result<CardList> cards = ReadCards(filter);
  if (!cards.ok()) return console.Fail(cards.status());
  std::vector<FigureS*> nodes;
  for (FigureS* c = cards->head(); c != nullptr; c = c->next) nodes.push_back(c);
  if (nodes.empty()) return console.Fail("no stored card matches " + Described(filter));
  // The table is 900 units wide (901 with its outline): a title and a
  // header, then 20 units per card. A PDF has landscape pages of paper
  // with the table scaled to their width inside 0.5 inch margins, as many
  // cards a page as fit, each page with its own title and header; the
  // other forms are one picture as large as the table.
  const bool pdf = output.size() >= 4 && (output.substr(output.size() - 4) == ".pdf" ||
                                          output.substr(output.size() - 4) == ".PDF");
  const int page_width = paper == Paper::kLetter ? 792 : 842;  // points
  const int page_height = paper == Paper::kLetter ? 612 : 595;
  constexpr double kMargin = 36;
  const double scale = (page_width - 2 * kMargin) / 901;
  const size_t page_rows = static_cast<size_t>(((page_height - 2 * kMargin) / scale - 81) / 20);
  const size_t rows = pdf ? page_rows : nodes.size();
  const int height = 80 + 20 * static_cast<int>(rows);
  size_t pages = 0;
  Status written = WritePicture(
      output, pdf ? page_width : 901, pdf ? page_height : height + 1, [&](ImageDC& dc) {
        if (pdf) (void)dc.SetTransform(scale, kMargin, kMargin);  // finite, above 0: cannot fail
        for (size_t first = 0; first < nodes.size(); first += rows) {
          if (pages++ > 0) (void)dc.NewPage();  // pages only in a PDF, where it cannot fail
          // The page's cards as a list of their own for the export.
          const size_t last = std::min(nodes.size(), first + rows);
          FigureS* rest = last > first ? nodes[last - 1]->next : nullptr;
          if (last > first) nodes[last - 1]->next = nullptr;
          DrawReport_URDLL(&dc, CRect(0, 0, 900, height), last > first ? nodes[first] : nullptr);
          if (last > first) nodes[last - 1]->next = rest;
        }
      });
  if (!written.ok()) return console.Fail(written);
  console.out << "wrote " << output << " (" << nodes.size() << " cards"
              << (pdf ? ", " + std::to_string(pages) + " pages" : std::string()) << ")\n";
  return kExitOk;
}

int RunPanel(const Console& console, const PanelOptions& options) {
  Result<std::string> bytes = ReadWholeInput(options.capture, kDefaultMaxFileBytes, "");
  if (!bytes.ok()) return console.Fail(bytes.status());
  CaptureContents contents = ParseCapture(*bytes);
  if (options.record < 1 || options.record > contents.records.size()) {
    return console.Fail(options.capture + " holds " + std::to_string(contents.records.size()) +
                        " readable records, not a record " + std::to_string(options.record));
  }
  CaptureRecord& record = contents.records[options.record - 1];
  // drawmsg_DLL stores the card: not one with an impossible time or stroke.
  CardCheck check = CheckCapturedCard(record.packet, nullptr, std::time(nullptr));
  if (!check.refusal.empty()) {
    return console.Fail(options.capture + " record " + std::to_string(options.record) + ": " +
                        check.refusal + "; not stored, nothing drawn");
  }
  for (const std::string& note : check.notes) console.Warn(note);
  ReadGTP();
  if (ReadJinghao(record.packet.Addr) == " ") {
    return console.Fail(options.capture + " record " + std::to_string(options.record) +
                        ": no well has the device address " + FormatAddress(record.packet.Addr) +
                        " in GT.cfg; nothing drawn or stored");
  }
  BoxCollector boxes;
  GTDLY* packet = AddData(1, nullptr, &record.packet);
  Figure* card = ZipdataCode(record.words.data(), static_cast<int>(record.words.size()));
  Report_s* report = nullptr;
  Status written = WritePicture(options.output, options.width, options.height, [&](ImageDC& dc) {
    report = drawmsg_DLL(&dc, packet, CRect(0, 0, options.width - 1, options.height - 1), card);
  });
  FreeFigure(card);
  FreePacketList(packet);
  for (const std::string& box : boxes.Take()) console.Warn(box);
  if (!written.ok()) {
    FreeReport(report);
    return console.Fail(written);
  }
  if (report != nullptr) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "load %.2f .. %.2f kN, stroke %.2f m, %.2f per minute, theoretical %.2f m3/d, "
                  "production %.2f m3/d, efficiency %.3f",
                  report->MinLoad, report->MaxLoad, report->Stroke, report->StrokeRate,
                  report->QTheory, report->QActual, report->Efficiency);
    console.out << GbkToUtf8(report->WellName.str()) << " " << GbkToUtf8(report->TestTime.str())
                << ": " << text << "\n";
    FreeReport(report);
  }
  console.out << "wrote " << options.output << "\n";
  return kExitOk;
}

int RunTrend(const Console& console, const CardFilter& filter, const std::string& output, int width,
             int height) {
  Result<std::vector<StoredFigure>> cards = ReadStoredCards(filter);
  if (!cards.ok()) return console.Fail(cards.status());
  if (cards->empty()) return console.Fail("no stored card matches " + Described(filter));
  const std::map<std::string, PumpFigures> pump = ReadPumpFigures(filter);
  std::vector<TrendPoint> points;
  for (const StoredFigure& c : *cards) {
    TrendPoint p;
    p.time = TimeOf(c.time);
    if (auto f = pump.find(c.well + '\n' + c.time); f != pump.end()) {
      p.fillage = f->second.fillage;
    }
    p.theoretical = c.card.llcl;
    p.production = c.card.cl;
    p.efficiency = c.card.bx;
    points.push_back(p);
  }
  const std::string title = "well " + *filter.well + ": " + std::to_string(points.size()) +
                            " cards, " + cards->front().time + " to " + cards->back().time;
  Status written = WritePicture(output, width, height, [&](ImageDC& dc) {
    DrawTrend(dc, CRect(0, 0, width, height), title, points);
  });
  if (!written.ok()) return console.Fail(written);
  console.out << "wrote " << output << " (" << points.size() << " cards)\n";
  return kExitOk;
}

}  // namespace tervolin::app
