// JingParam: the 26 parameters of one well, in the order the analysis
// addresses them. Filled from table JingCS (scaled to SI units); the C++ API
// takes it as the description of a well.
#ifndef TERVOLIN_LEGACY_JING_PARAM_H_
#define TERVOLIN_LEGACY_JING_PARAM_H_

#include <cstdint>

namespace tervolin {

struct JingParam {
  int32_t gjs = 0;  // number of rod sections (1..3 known)
  float Dp = 0;     // plunger diameter, m
  float Dn = 0;     // tubing inner diameter, m
  float Lp = 0;     // pump depth, m
  float Pwh = 0;    // wellhead pressure, Pa
  float Tjkwd = 0;  // kept, unused
  float Smd = 0;    // water density, kg/m3
  float Tyqmd = 0;  // gas density, kg/m3
  float Yymd = 0;   // oil density, kg/m3
  float Bo = 0;     // oil volume factor
  float Rp = 0;     // producing gas-oil ratio, m3/m3
  float Vw = 0;     // water per unit of oil volume, m3/m3
  float Rs = 0;     // dissolved gas-oil ratio, m3/m3
  float U1 = 0;     // liquid viscosity
  float Ug = 0;     // gas viscosity
  float Hd = 0;     // intake head depth figure, m
  float H = 0;      // tubing length / depth figure, m
  float Z = 0;      // gas deviation factor
  float Gcd1 = 0;   // rod section 1 length, m
  float Gcd2 = 0;   // rod section 2 length, m
  float Gcd3 = 0;   // rod section 3 length, m
  float Gzj1 = 0;   // rod section 1 diameter, m
  float Gzj2 = 0;   // rod section 2 diameter, m
  float Gzj3 = 0;   // rod section 3 diameter, m
  float n = 0;      // stroke rate, strokes per minute
  float sl = 0;     // stroke length, m
};

static_assert(sizeof(JingParam) == 26 * 4, "26 fields of 32 bits");

}  // namespace tervolin

#endif  // TERVOLIN_LEGACY_JING_PARAM_H_
