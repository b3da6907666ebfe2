// Timings of the card analysis: GTLYCalc on cards of 144 and 200 points
// (made ones, and field cards when the real-card folder is there), and
// GTCL_DLL end to end on a SQLite database.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/gtly.h"
#include "analysis/gtly_state.h"
#include "analysis/gtly_steps.h"
#include "config/well_addr.h"
#include "interface/library.h"
#include "platform/gbk.h"
#include "storage/storage.h"
#include "tervolin/exports.h"
#include "tervolin/message_box.h"
#include "testing/card_fixtures.h"
#include "testing/realcards.h"
#include "testing/test_support.h"

namespace {

using tervolin::GTLY;
using tervolin::testing::ExampleWell;
using tervolin::testing::MakeCard;

// One GTLY serves the whole run, so its construction is not timed and each call starts from the
// state the last one left.
void BM_GTLYCalc(benchmark::State& state) {
  const int points = static_cast<int>(state.range(0));
  const Figure card = MakeCard(points, 0.8f);
  const tervolin::JingParam well = ExampleWell();
  GTLY gtly;
  for (auto _ : state) {
    tervolin::GTLYResult q = gtly.GTLYCalc(well, card);
    benchmark::DoNotOptimize(q);
  }
}
BENCHMARK(BM_GTLYCalc)->Arg(144)->Arg(200);

// Where the time of one analysis goes, step by step.
void BM_StepTraverse(benchmark::State& state) {
  // The state is set up once and CalcPumpPressure runs on it again and again; only that call is in
  // the loop.
  tervolin::GTLYState s;
  s.Well = ExampleWell();
  s.QFlow = 63.84f;
  for (auto _ : state) {
    tervolin::CalcPumpPressure(s);
    benchmark::DoNotOptimize(s.POut);
  }
}
BENCHMARK(BM_StepTraverse);

// CalcPumpPressure runs once ahead of the loop, so its time, measured by BM_StepTraverse, does not
// count here. The corners are found anew in each pass because CalcFill takes them as input.
void BM_StepCornersAndFill(benchmark::State& state) {
  const Figure card = MakeCard(200, 0.8f);
  tervolin::GTLYState s;
  s.Well = ExampleWell();
  s.QFlow = 63.84f;
  tervolin::CalcPumpPressure(s);
  for (auto _ : state) {
    const tervolin::Corners c = tervolin::FindCorners(s, card);
    tervolin::CalcFill(s, card, c);
    benchmark::DoNotOptimize(s.Fill);
  }
}
BENCHMARK(BM_StepCornersAndFill);

// Reading QAvg after each Reset gives the compiler a use of the state, so it cannot drop the work.
void BM_StepResetState(benchmark::State& state) {
  tervolin::GTLY gtly;
  for (auto _ : state) {
    gtly.Reset();
    benchmark::DoNotOptimize(gtly.state().QAvg);
  }
}
BENCHMARK(BM_StepResetState);

// Field cards of exactly the given point count, decoded from words.
std::vector<Figure> FieldCards(int points, std::vector<tervolin::JingParam>* wells) {
  // Cards and wells are filled in step: wells[i] belongs to cards[i]. The caller should pass an
  // empty vector, since wells are appended.
  std::vector<Figure> cards;
  // Loaded at the first call and kept, so the run for 200 points does not read the folder again
  // after the one for 144.
  static const std::vector<tervolin::testing::RealCard> all = tervolin::testing::LoadRealCards();
  for (const auto& c : all) {
    // Field controllers give 199 or 200 points for a 200-point card.
    const int size = static_cast<int>(c.F.size());
    // For 144 this lets 143 and 144 through, for 200 it lets 199 and 200 through.
    if (size != points && size != points - 1) continue;
    cards.push_back(tervolin::testing::DecodedCard(c));
    wells->push_back(tervolin::testing::WellFor(c));
  }
  return cards;
}

void BM_GTLYCalcFieldCards(benchmark::State& state) {
  std::vector<tervolin::JingParam> wells;
  const std::vector<Figure> cards = FieldCards(static_cast<int>(state.range(0)), &wells);
  // The loop below reads cards[0] at once, so an empty set has to leave here.
  if (cards.empty()) {
    state.SkipWithError("no field cards of this size (real-card folder absent)");
    return;
  }
  GTLY gtly;
  size_t i = 0;
  for (auto _ : state) {
    tervolin::GTLYResult q = gtly.GTLYCalc(wells[i], cards[i]);
    benchmark::DoNotOptimize(q);
    // Goes round the cards, so the time is a mean over the set, weighted evenly once there are
    // many more iterations than cards.
    if (++i == cards.size()) i = 0;
  }
  state.counters["cards"] = static_cast<double>(cards.size());
}
BENCHMARK(BM_GTLYCalcFieldCards)->Arg(144)->Arg(200);

// One fresh card per call, each with its own test time so every call
// stores its three rows.
void BM_GTCL_DLL_SQLite(benchmark::State& state) {
  // The files written below have relative names and land in this temporary folder.
  tervolin::testing::ScopedTempCwd cwd;
  std::vector<std::string> boxes;
  // The handler holds a reference to boxes, so each way out of this function takes it off before
  // boxes goes out of scope.
  SetMessageBoxHandler([&boxes](const CString& text) { boxes.push_back(text.str()); });
  tervolin::ResetLibraryForTesting();
  tervolin::testing::WriteFileBytes("GT.cfg", tervolin::Utf8ToGbk("1\nW1;1;T;5;使能\n"));
  ReadGTP();
  const std::string schema = tervolin::testing::SchemaText("sqlite.sql");
  sqlite3* db = nullptr;
  if (schema.empty() || sqlite3_open("bench.db", &db) != SQLITE_OK ||
      sqlite3_exec(db, schema.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(db,
                   "INSERT INTO JingCS (JingM, RQ, gjs, Dp, Dn, Lp, Pwh, Tjkwd, Smd, Tyqmd, Yymd, "
                   "Bo, Rp, Vw, Rs, U1, Ug, Hd, H, Z, Gcd1, Gcd2, Gcd3, Gzj1, Gzj2, Gzj3, n, sl) "
                   "VALUES ('W1', '', '1', 56, 62, 1000, 0.5, 0, 1000, 0.8, 860, 1.1, 30, 0.5, "
                   "20, 50, 10, 300, 1000, 0.9, 1000, 0, 0, 22, 0, 0, 6, 3)",
                   nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    SetMessageBoxHandler(nullptr);
    state.SkipWithError("cannot set up the SQLite database");
    return;
  }
  // The setup connection is closed before the timed calls, which reach the database through
  // Setting.ini.
  sqlite3_close(db);
  tervolin::testing::WriteFileBytes("Setting.ini",
                                    "[DbConnection]\r\npDb=Provider=SQLite;Data Source=bench.db\r\n"
                                    "pDba=Provider=SQLite;Data Source=bench.db\r\n");

  const Figure fresh = MakeCard(200, 0.8f);
  GTDLY packet{};
  // Clears only the GTDATA part of the packet, byte by byte, padding included.
  std::memset(static_cast<GTDATA*>(&packet), 0, sizeof(GTDATA));
  packet.Addr = 0x0105;
  packet.Year = 6;
  packet.Month = 1;
  packet.Day = 1;
  // Hundredths: 300 is a stroke of 3.00 and 600 a rate of 6.00, the same as sl 3 and n 6 in the
  // JingCS row above.
  packet.Stroke100 = 300;
  packet.Rate100 = 600;
  long n = 0;
  for (auto _ : state) {
    // Counts n up as a clock: n = 3661 gives 01:01:01 on day 1. The times repeat only after 28
    // days of seconds, 2419200 calls.
    packet.Second = static_cast<uint8_t>(n % 60);
    packet.Minute = static_cast<uint8_t>(n / 60 % 60);
    packet.Hour = static_cast<uint8_t>(n / 3600 % 24);
    packet.Day = static_cast<uint8_t>(1 + n / 86400 % 28);
    ++n;
    // GTCL_DLL gets a pointer it may write through, so each call has its own copy; the copying is
    // timed too.
    Figure card = fresh;
    GTResult result = GTCL_DLL(&packet, &card);
    // The returned list is the caller's to free. Doing it in the loop keeps memory level over a
    // long run and adds its cost to the time.
    FreeFigureList(result.Card);
  }
  SetMessageBoxHandler(nullptr);
  // A message box during the run means that a call complained, so the timing is reported as an
  // error with the first text, turned from GBK to UTF-8.
  if (!boxes.empty()) state.SkipWithError(tervolin::GbkToUtf8(boxes.front()).c_str());
  tervolin::ResetLibraryForTesting();
}
BENCHMARK(BM_GTCL_DLL_SQLite)->Unit(benchmark::kMicrosecond);

}  // namespace
