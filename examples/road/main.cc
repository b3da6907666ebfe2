// The road of one card, as a host runs it: load the address table, keep
// the packet, decode the terminal's words, analyse and store the card, then
// read packet and card back from the database.
#include <tervolin/tervolin.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A terminal's words for a 200-point card sampled at equal time steps: a
// full pump whose rods pick up a 30 kN fluid load over the first eighth of
// the stroke and drop it at the top.
std::vector<unsigned short> TerminalWords() {
  const int n = 200;
  std::vector<unsigned short> words;
  for (int i = 0; i < n; ++i) {
    const double w = (1 - std::cos(2 * M_PI * i / n)) / 2;
    // Share of the fluid load the rods carry: picked up over the first 12% of
    // the upstroke, let go over the first 12% of the downstroke.
    const double share = i <= n / 2 ? std::fmin(1.0, w / 0.12) : std::fmax(0.0, 1 - (1 - w) / 0.12);
    const double load = 2500 + 3000 * share;  // hundredths of a kN
    const unsigned code = static_cast<unsigned>(std::lround(load / 16)) & 0x0FFFu;
    words.push_back(static_cast<unsigned short>(0x4000u | code));  // one tick per point
  }
  return words;
}

}  // namespace

int main() {
  int boxes = 0;
  SetMessageBoxHandler([&boxes](const CString& text) {
    ++boxes;
    std::fprintf(stderr, "message box: %s\n", text.GetString());
  });

  ReadGTP();
  std::printf("wells in GT.cfg: %d\n", Postion);

  GTDATA packet;
  std::memset(&packet, 0, sizeof packet);
  packet.Addr = 0x0105;  // W1 in GT.cfg
  packet.Year = 6;
  packet.Month = 3;
  packet.Day = 9;
  packet.Hour = 8;
  packet.Minute = 5;
  packet.Stroke100 = 300;  // 3 m
  packet.Rate100 = 600;    // 6 per minute
  GTDLY* packets = AddData(1, nullptr, &packet);

  std::vector<unsigned short> words = TerminalWords();
  Figure* card = ZipdataCode(words.data(), static_cast<int>(words.size()));
  GTResult result = GTCL_DLL(packets, card);
  const FigureS* done = result.Card;
  std::printf("well %s at %s: %d points, stroke %.2f m, %.2f per minute\n", done->ID.GetString(),
              done->RQ.GetString(), done->PointCount, done->chongcheng, done->chongci);
  std::printf("theoretical displacement %.2f m3/d, production %.2f m3/d, pump efficiency %.3f\n",
              done->llcl, done->cl, done->bx);

  FigureS* cards = ReadDataBaseF("SELECT * FROM Figure");
  GTDLY* stored = ReadDataBase("SELECT ID, str FROM dly");
  int card_rows = 0, packet_rows = 0;
  for (const FigureS* c = cards; c; c = c->next) ++card_rows;
  for (const GTDLY* p = stored; p; p = p->next) ++packet_rows;
  std::printf("read back: %d card(s), %d packet(s)\n", card_rows, packet_rows);
  const bool same_packet =
      stored && std::memcmp(static_cast<const GTDATA*>(stored), &packet, sizeof packet) == 0;

  FreeFigureList(cards);
  FreePacketList(stored);
  FreeFigureList(result.Card);
  FreeFigure(card);
  FreePacketList(packets);
  return boxes == 0 && card_rows >= 1 && same_packet ? 0 : 1;
}
