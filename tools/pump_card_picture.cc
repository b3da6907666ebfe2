// Draws the README's pump card picture: a field card of the real-card
// folder (the first contest card, whose well is known) with its pump card,
// through the public chart and the image surface. Usage:
// pump_card_picture <output.png>; exits 3 when the field cards are absent.
#include <tervolin/image_dc.h>
#include <tervolin/pump_card.h>
#include <tervolin/pump_card_plot.h>

#include <cstdio>

#include "testing/realcards.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
    return 2;
  }
  const std::vector<tervolin::testing::RealCard> cards = tervolin::testing::LoadRealCards();
  const tervolin::testing::RealCard* card = nullptr;
  for (const auto& c : cards) {
    if (c.folder == "contest2012" && c.well) card = card ? card : &c;
  }
  if (card == nullptr) {
    std::fprintf(stderr, "no field cards\n");
    return 3;
  }
  const tervolin::Result<tervolin::PumpCardInput> in = tervolin::PumpCardInputFromFigure(
      tervolin::testing::RecordedCard(*card), tervolin::testing::WellFor(*card),
      tervolin::CardTiming::kEqualSteps);
  if (!in.ok()) {
    std::fprintf(stderr, "%s\n", in.status().message().c_str());
    return 1;
  }
  const tervolin::Result<tervolin::PumpCardResult> pump = tervolin::ComputePumpCard(*in);
  if (!pump.ok()) {
    std::fprintf(stderr, "%s\n", pump.status().message().c_str());
    return 1;
  }
  auto dc = tervolin::ImageDC::Create(argv[1], 641, 461);
  if (!dc.ok()) {
    std::fprintf(stderr, "%s\n", dc.status().message().c_str());
    return 1;
  }
  tervolin::DrawPumpCardPlot(dc->get(), CRect(0, 0, 640, 460), *in, *pump);
  const tervolin::Status written = (*dc)->Finish();
  if (!written.ok()) std::fprintf(stderr, "%s\n", written.message().c_str());
  return written.ok() ? 0 : 1;
}
