// Draws the README's pictures with the library as a host would: a card
// chart and a report table, each to a PNG through the public image surface.
// Usage: docs_pictures <output folder>
#include <tervolin/image_dc.h>
#include <tervolin/tervolin.h>

#include <cstdio>
#include <string>

#include "testing/card_fixtures.h"

namespace {

// Well names in GBK: 北12-34 and so on.
const char* const kWells[] = {
    "\xB1\xB1"
    "12-34",
    "\xB1\xB1"
    "12-35",
    "\xC4\xCF"
    "3-07",
    "\xC4\xCF"
    "3-08"};

FigureS* NewCard(int i, float fill) {
  auto* card = new FigureS(
      tervolin::testing::MakeCard(200, fill, 0.12f, 2400.0f + 40 * i, 5600.0f - 30 * i, 3.0f));
  card->ID = kWells[i % 4];
  card->RQ.Format("2006-03-%02d %02d:%02d:00", 9 + i / 4, 8 + i % 4, 5 * i % 60);
  card->chongci = 5.5f;
  card->llcl = 31.42f;
  card->cl = 31.42f * fill * 0.9f;
  return card;
}

// The picture is one unit wider and higher than the drawing's rectangle,
// so the outline on its right and bottom edges is inside it.
bool Write(const std::string& path, int width, int height, void (*draw)(CDC*, CRect, FigureS*),
           FigureS* list) {
  auto dc = tervolin::ImageDC::Create(path, width + 1, height + 1);
  if (!dc.ok()) {
    std::fprintf(stderr, "%s\n", dc.status().message().c_str());
    return false;
  }
  draw(dc->get(), CRect(0, 0, width, height), list);
  const tervolin::Status written = (*dc)->Finish();
  if (!written.ok()) std::fprintf(stderr, "%s\n", written.message().c_str());
  return written.ok();
}

void DrawReport(CDC* dc, CRect, FigureS* list) {
  DrawReport_URDLL(dc, CRect(0, 0, 900, 0), list);  // the table is 900 wide from the left
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1];

  FigureS* chart = NewCard(0, 0.8f);
  bool ok = Write(out + "/chart.png", 600, 450, GTVIEW_DLL, chart);
  FreeFigureList(chart);

  constexpr int kRows = 8;
  FigureS* head = nullptr;
  for (int i = kRows - 1; i >= 0; --i) {
    FigureS* card = NewCard(i, 1.0f - 0.05f * i);
    card->next = head;
    head = card;
  }
  ok = Write(out + "/report.png", 900, 80 + 20 * kRows, DrawReport, head) && ok;
  FreeFigureList(head);
  return ok ? 0 : 1;
}
