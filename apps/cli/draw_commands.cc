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
#include "field/card_filter.h"
#include "field/folder_settings.h"
#include "field/pump_rows.h"
#include "field/well_params.h"
#include "field/whole_file.h"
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
  // The picture is one unit larger than the chart's rectangle, so the
  // outline on its right and bottom edges is inside it.
  const CRect rect(0, 0, options.width, options.height);
  Status written;
  if (options.classic) {
    written = WritePicture(options.output, options.width + 1, options.height + 1,
                           [&](ImageDC& dc) { GTVIEW_DLL(&dc, rect, cards->head()); });
  } else {
    // The surface card and its pump card, from the well's parameters.
    Result<std::unique_ptr<Database>> db = OpenFolderDatabase();
    if (!db.ok()) return console.Fail(db.status());
    const FigureS& stored = *cards->head();
    Result<CardPumpCard> card =
        PumpCardOfCard(**db, stored, options.well,
                       ReadStoredPumpCard(**db, options.well, GbkToUtf8(stored.RQ.str())));
    if (!card.ok() && card.status().code() == ErrorCode::kNotFound) {
      return console.Fail(card.status().message() + "; --classic draws the card alone");
    }
    if (!card.ok()) return console.Fail(card.status().message());
    written = WritePicture(options.output, options.width + 1, options.height + 1, [&](ImageDC& dc) {
      DrawPumpCardPlot(&dc, rect, card->input, card->pump);
    });
  }
  if (!written.ok()) return console.Fail(written);
  console.out << "wrote " << options.output << "\n";
  return kExitOk;
}

int RunReport(const Console& console, const CardFilter& filter, const std::string& output) {
  Result<CardList> cards = ReadCards(filter);
  if (!cards.ok()) return console.Fail(cards.status());
  std::vector<FigureS*> nodes;
  for (FigureS* c = cards->head(); c != nullptr; c = c->next) nodes.push_back(c);
  if (nodes.empty()) console.Warn("no stored card matches; the report has no rows");
  // The table is 900 units wide: a title and a header, then 20 units per
  // card. A PDF has pages of kPageRows cards, each with its own title and
  // header; the other forms are one picture as tall as the table.
  constexpr int kPageRows = 31;
  const bool pdf = output.size() >= 4 && (output.substr(output.size() - 4) == ".pdf" ||
                                          output.substr(output.size() - 4) == ".PDF");
  const size_t rows = pdf ? kPageRows : std::max<size_t>(nodes.size(), 1);
  const int height = 80 + 20 * static_cast<int>(rows);
  size_t pages = 0;
  Status written = WritePicture(output, 901, height + 1, [&](ImageDC& dc) {
    for (size_t first = 0; first < std::max<size_t>(nodes.size(), 1); first += rows) {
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
  Result<std::string> bytes = ReadWholeFile(options.capture);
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
  BoxCollector boxes;
  GTDLY* packet = AddData(1, nullptr, &record.packet);
  Figure* card = ZipdataCode(record.words.data(), static_cast<int>(record.words.size()));
  Report_s* report = nullptr;
  Status written =
      WritePicture(options.output, options.width + 1, options.height + 1, [&](ImageDC& dc) {
        report = drawmsg_DLL(&dc, packet, CRect(0, 0, options.width, options.height), card);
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

int RunTrend(const Console& console, const CardFilter& filter, const std::string& output) {
  Result<CardList> cards = ReadCards(filter);
  if (!cards.ok()) return console.Fail(cards.status());
  const std::map<std::string, PumpFigures> pump = ReadPumpFigures(filter);
  std::vector<TrendPoint> points;
  for (const FigureS* c = cards->head(); c != nullptr; c = c->next) {
    TrendPoint p;
    const std::string time = GbkToUtf8(c->RQ.str());
    p.time = TimeOf(time);
    if (auto f = pump.find(GbkToUtf8(c->ID.str()) + '\n' + time); f != pump.end()) {
      p.fillage = f->second.fillage;
    }
    p.theoretical = c->llcl;
    p.production = c->cl;
    p.efficiency = c->bx;
    points.push_back(p);
  }
  if (points.empty()) console.Warn("no stored card matches; the trend is empty");
  const std::string title =
      "well " + *filter.well + ": " + std::to_string(points.size()) + " cards";
  Status written = WritePicture(
      output, 900, 600, [&](ImageDC& dc) { DrawTrend(dc, CRect(0, 0, 900, 600), title, points); });
  if (!written.ok()) return console.Fail(written);
  console.out << "wrote " << output << " (" << points.size() << " cards)\n";
  return kExitOk;
}

}  // namespace tervolin::app
