// A minimal host: names a well by its device address, keeps a packet,
// decodes a card, draws its chart to a PNG and releases what the library
// made.
#include <tervolin/image_dc.h>
#include <tervolin/tervolin.h>

#include <cstdio>
#include <cstring>
#include <fstream>

int main() {
  SetMessageBoxHandler(
      [](const CString& text) { std::fprintf(stderr, "box: %s\n", text.GetString()); });

  // GT.cfg is read from the current directory: one well at address 0x0105.
  std::ofstream("GT.cfg") << "1\nW1;1;T;5;x\n";
  ReadGTP();
  const CString name = ReadJinghao(0x0105);
  const CString unknown = ReadJinghao(0x0501);

  GTDATA packet;
  std::memset(&packet, 0, sizeof packet);
  packet.Addr = 0x0105;
  packet.Year = 6;
  packet.Month = 3;
  packet.Day = 9;
  packet.Stroke100 = 300;
  packet.Rate100 = 550;
  GTDLY* list = AddData(1, nullptr, &packet);

  unsigned short words[] = {0x4ABC, 0x1234, 0x2100};
  Figure* card = ZipdataCode(words, 3);

  std::printf("wells=%d name=%s unknown='%s' points=%d MaxF=%.0f MinF=%.0f W1=%.4f addr=%04X\n",
              Postion, name.GetString(), unknown.GetString(), card->PointCount, card->MaxF,
              card->MinF, card->Points[1].W, list->Addr);
  const bool ok = Postion == 1 && name == "W1" && unknown == " " && card->PointCount == 3 &&
                  card->MaxF == 43968.0f && card->MinF == 6144.0f && list->next == nullptr;

  // The card's chart as a picture file, through the library's image surface.
  FigureS chart(*card);
  auto dc = tervolin::ImageDC::Create("chart.png", 601, 451);
  bool drawn = dc.ok();
  if (drawn) {
    GTVIEW_DLL(dc->get(), CRect(0, 0, 600, 450), &chart);
    const tervolin::Status written = (*dc)->Finish();
    if (!written.ok()) std::fprintf(stderr, "chart: %s\n", written.message().c_str());
    drawn = written.ok();
  } else {
    std::fprintf(stderr, "chart: %s\n", dc.status().message().c_str());
  }
  char signature[8] = {};
  std::ifstream("chart.png", std::ios::binary).read(signature, sizeof signature);
  drawn = drawn && std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8) == 0;
  std::printf("chart.png %s\n", drawn ? "drawn" : "missing");

  FreeFigure(card);
  FreePacketList(list);
  std::remove("GT.cfg");
  std::remove("chart.png");
  return ok && drawn ? 0 : 1;
}
