// Prints the C++ side's figures for the Python tests to compare bit for
// bit: for made cards and the field cards (when present), the words, the
// well, the card ZipdataCode decodes and the figures the analysis entry
// would write into it (the legacy analysis object, with the card's rate
// and stroke put into the well as GTCL_DLL does). Floats are printed as
// their 32-bit patterns in hexadecimal.
//
// One card per block:
//   card <name>
//   words <hex> ...
//   well <gjs> <25 float bits>
//   decoded <MaxW> <MinW> <MaxF> <MinF> <PointCount>
//   W <bits> ...
//   F <bits> ...
//   analysis <stroke> <rate> <llcl> <cl> <bx> <refused 0|1>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/gtly.h"
#include "interface/analysis_entry.h"
#include "interface/legacy_reporter.h"
#include "tervolin/message_box.h"
#include "testing/card_fixtures.h"
#include "testing/realcards.h"

namespace {

using tervolin::testing::RealCard;

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// A made card as if it had come from the field.
RealCard Made(const char* name, const Figure& f) {
  RealCard c;
  c.folder = "made";
  c.name = name;
  for (int i = 0; i < f.PointCount; ++i) {
    c.W.push_back(f.Points[i].W);
    c.F.push_back(f.Points[i].F);
  }
  c.stroke_m = f.chongcheng;
  c.spm = 6;
  return c;
}

// boxes counts the message boxes the handler has seen.
void Print(const RealCard& c, tervolin::GTLY& gtly, int& boxes) {
  const std::vector<unsigned short> words = tervolin::testing::CompressedWords(c);
  if (words.empty() || words.size() > static_cast<size_t>(kMaxCardPoints)) return;
  std::string name = c.folder + "/" + c.name;
  for (char& ch : name) {
    if (ch == ' ' || ch == '\t') ch = '_';
  }
  std::printf("card %s\nwords", name.c_str());
  for (unsigned short w : words) std::printf(" %04x", w);
  tervolin::JingParam well = tervolin::testing::WellFor(c);
  std::printf("\nwell %d", well.gjs);
  const float* fields = &well.Dp;
  for (int i = 0; i < 25; ++i) std::printf(" %08x", Bits(fields[i]));
  const Figure card = tervolin::testing::DecodedCard(c);
  std::printf("\ndecoded %08x %08x %08x %08x %d\nW", Bits(card.MaxW), Bits(card.MinW),
              Bits(card.MaxF), Bits(card.MinF), card.PointCount);
  for (int i = 0; i < card.PointCount; ++i) std::printf(" %08x", Bits(card.Points[i].W));
  std::printf("\nF");
  for (int i = 0; i < card.PointCount; ++i) std::printf(" %08x", Bits(card.Points[i].F));

  Figure completed = card;
  completed.chongcheng = well.sl;
  completed.chongci = well.n;
  boxes = 0;
  const tervolin::GTLYResult q = gtly.GTLYCalc(well, completed);
  const float bx = tervolin::PumpEfficiency(q.QTheory, q.QActual);
  std::printf("\nanalysis %08x %08x %08x %08x %08x %d\n", Bits(well.sl), Bits(well.n),
              Bits(q.QTheory), Bits(q.QActual), Bits(bx), boxes > 0 ? 1 : 0);
}

}  // namespace

int main() {
  int boxes = 0;
  SetMessageBoxHandler([&boxes](const CString&) { ++boxes; });
  tervolin::GTLY gtly(&tervolin::LegacyReporter());  // boxes as the exports show them
  using tervolin::testing::MakeCard;
  const RealCard made[] = {Made("full", MakeCard(200)), Made("pound", MakeCard(200, 0.6f)),
                           Made("144", MakeCard(144, 0.8f)), Made("few_points", MakeCard(60))};
  for (const RealCard& c : made) Print(c, gtly, boxes);
  for (const RealCard& c : tervolin::testing::LoadRealCards()) Print(c, gtly, boxes);
  return 0;
}
