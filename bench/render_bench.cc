// Timings of the drawings on the picture-file surface: one card chart to
// PNG and to SVG (file written, compression included), and the report
// table of 500 cards to PNG. The drawing alone is timed on the recording
// surface for comparison.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tervolin/cdc.h"
#include "tervolin/exports.h"
#include "tervolin/image_dc.h"
#include "tervolin/recording_dc.h"
#include "testing/card_fixtures.h"

namespace {

// A folder for the pictures, removed at exit.
class OutFolder {
 public:
  // mkdtemp writes the folder's real name over the X's in place, so it needs a buffer of its own,
  // and path_ is taken only afterwards.
  OutFolder() {
    std::string templ = (std::filesystem::temp_directory_path() / "tervolin-bench-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) std::abort();
    path_ = templ;
  }
  // The error_code form does not throw on a failed removal, which would end the program from a
  // destructor.
  ~OutFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Made at the first call and shared by all the drawings; as a static it is removed at normal exit.
const std::string& OutDir() {
  static const OutFolder folder;
  return folder.path();
}

// The fourth argument runs from 2400 to 2406 and starts over every seven cards, so neighbouring
// report rows differ: i = 8 gives 2401.
FigureS Card(int i = 0) {
  FigureS card(tervolin::testing::MakeCard(200, 0.8f, 0.12f, 2400.0f + i % 7, 5600.0f));
  card.ID = "W1";
  card.RQ = "2006-03-09 08:05:00";
  card.chongci = 5.5f;
  card.llcl = 31.4f;
  card.cl = 25.1f;
  return card;
}

// Each pass writes the same file again. Create is given nothing but path and size, so the name's
// ending decides between PNG and SVG.
void ChartTo(benchmark::State& state, const char* name) {
  const std::string path = OutDir() + "/" + name;
  FigureS card = Card();
  for (auto _ : state) {
    // One more than the rectangle each way, so that coordinates 600 and 450 still fall inside the
    // picture.
    auto dc = tervolin::ImageDC::Create(path, 601, 451);
    if (!dc.ok()) {
      state.SkipWithError(dc.status().message().c_str());
      return;
    }
    GTVIEW_DLL(dc->get(), CRect(0, 0, 600, 450), &card);
    if (!(*dc)->Finish().ok()) state.SkipWithError("not written");
  }
}

void BM_ChartToPng(benchmark::State& state) { ChartTo(state, "chart.png"); }
void BM_ChartToSvg(benchmark::State& state) { ChartTo(state, "chart.svg"); }
BENCHMARK(BM_ChartToPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartToSvg)->Unit(benchmark::kMillisecond);

void BM_ChartRecorded(benchmark::State& state) {
  FigureS card = Card();
  for (auto _ : state) {
    // A new surface for each pass, so the recorded operations do not pile up.
    tervolin::RecordingDC dc;
    GTVIEW_DLL(&dc, CRect(0, 0, 600, 450), &card);
    benchmark::DoNotOptimize(dc.ops().size());
  }
}
BENCHMARK(BM_ChartRecorded)->Unit(benchmark::kMicrosecond);

void BM_ReportToPng(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  FigureS* list = nullptr;
  // Built from the last card to the first, each put in front, so the list reads from card 0 to
  // card rows - 1.
  for (int i = rows - 1; i >= 0; --i) {
    auto* card = new FigureS(Card(i));
    card->next = list;
    list = card;
  }
  const std::string path = OutDir() + "/report.png";
  for (auto _ : state) {
    // The height grows by 20 per card: 500 cards give 80 + 10000 + 1 = 10081.
    auto dc = tervolin::ImageDC::Create(path, 901, 80 + 20 * rows + 1);
    if (!dc.ok()) {
      state.SkipWithError(dc.status().message().c_str());
      // Leaves the loop and not the function, so the list is still freed below.
      break;
    }
    DrawReport_URDLL(dc->get(), CRect(0, 0, 900, 0), list);
    if (!(*dc)->Finish().ok()) state.SkipWithError("not written");
  }
  FreeFigureList(list);
}
BENCHMARK(BM_ReportToPng)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
