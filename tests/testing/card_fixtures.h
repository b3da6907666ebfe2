// Small cards and wells for the analysis tests and benchmarks.
#ifndef TERVOLIN_TESTS_TESTING_CARD_FIXTURES_H_
#define TERVOLIN_TESTS_TESTING_CARD_FIXTURES_H_

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "tervolin/jing_param.h"
#include "tervolin/records.h"

namespace tervolin::testing {

// An ordinary well: one 22 mm rod section to a 1000 m pump, 56 mm plunger,
// 62 mm tubing, a little free gas and water. n and sl are the card's.
inline JingParam ExampleWell(float n = 6.0f, float sl = 3.0f) {
  JingParam w;
  w.gjs = 1;
  w.Dp = 0.056f;
  w.Dn = 0.062f;
  w.Lp = 1000.0f;
  w.Pwh = 500000.0f;
  w.Smd = 1000.0f;
  w.Tyqmd = 0.8f;
  w.Yymd = 860.0f;
  w.Bo = 1.1f;
  w.Rp = 30.0f;
  w.Vw = 0.5f;
  w.Rs = 20.0f;
  w.U1 = 0.00005f;
  w.Ug = 0.00001f;
  w.Hd = 300.0f;
  w.H = 1000.0f;
  w.Z = 0.9f;
  w.Gcd1 = 1000.0f;
  w.Gzj1 = 0.022f;
  w.n = n;
  w.sl = sl;
  return w;
}

// A card sampled at equal time steps from a crank turning evenly: the
// position follows (1 - cos)/2, starting at the bottom. The load picks up
// over `stretch` of the stroke at the bottom and, on the way down, drops
// when the plunger meets the fluid at `fill` of the stroke (1: a full
// pump, less: fluid pound). Loads in hundredths of a kN.
inline Figure MakeCard(int n, float fill = 1.0f, float stretch = 0.12f, float min_load = 2500.0f,
                       float max_load = 5500.0f, float stroke = 3.0f) {
  Figure card;
  card.PointCount = n;
  card.MaxW = 1.0f;
  card.MinW = 0.0f;
  card.chongcheng = stroke;
  const double pi = 3.14159265358979;
  const double top = 1.0 - (1.0 - fill);  // where the plunger meets the fluid
  card.MaxF = 0;
  card.MinF = 1e9f;
  for (int i = 0; i < n; ++i) {
    const double phase = 2 * pi * i / n;
    const double w = (1 - std::cos(phase)) / 2;
    double share;  // of the fluid load carried by the rods
    if (i <= n / 2) {
      share = std::min(1.0, w / stretch);
    } else {
      const double below = top - w;  // travel since meeting the fluid
      share = below <= 0 ? 1.0 : std::max(0.0, 1.0 - below / stretch);
    }
    // A little wobble, as rods never give a clean parallelogram.
    const double wobble = 60 * std::sin(5 * phase);
    const float f = static_cast<float>(
        std::round((min_load + (max_load - min_load) * share + wobble) / 16) * 16);
    card.Points[i].W = static_cast<float>(w);
    card.Points[i].F = f;
    card.MaxF = std::max(card.MaxF, f);
    card.MinF = std::min(card.MinF, f);
  }
  return card;
}

// The example well as a JingCS row named name, in table units (mm, MPa,
// millionths): scaled, it is ExampleWell().
inline std::string ExampleWellRowSql(const std::string& name) {
  return "INSERT INTO JingCS (JingM, RQ, gjs, Dp, Dn, Lp, Pwh, Tjkwd, Smd, Tyqmd, Yymd, Bo, Rp, "
         "Vw, Rs, U1, Ug, Hd, H, Z, Gcd1, Gcd2, Gcd3, Gzj1, Gzj2, Gzj3, n, sl) VALUES ('" +
         name +
         "', '2006-01-01', '1', 56, 62, 1000, 0.5, 0, 1000, 0.8, 860, 1.1, 30, 0.5, 20, 50, 10, "
         "300, 1000, 0.9, 1000, 0, 0, 22, 0, 0, 9, 9)";
}

// A packet from the terminal at address of 2006-03-09 08:05:00, 3.00 m,
// 5.50 strokes per minute; the bytes the library only carries are 0x5A.
inline GTDLY ExamplePacket(unsigned short address) {
  GTDLY p{};
  std::memset(static_cast<GTDATA*>(&p), 0x5A, sizeof(GTDATA));
  p.Addr = address;
  p.Year = 6;
  p.Month = 3;
  p.Day = 9;
  p.Hour = 8;
  p.Minute = 5;
  p.Second = 0;
  p.Stroke100 = 300;
  p.Rate100 = 550;
  p.next = nullptr;
  return p;
}

}  // namespace tervolin::testing

#endif  // TERVOLIN_TESTS_TESTING_CARD_FIXTURES_H_
