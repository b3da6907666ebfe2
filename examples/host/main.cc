// A minimal host: names a well by its device address, keeps a packet,
// decodes a card and releases what the library made.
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

  FreeFigure(card);
  FreePacketList(list);
  std::remove("GT.cfg");
  return ok ? 0 : 1;
}
