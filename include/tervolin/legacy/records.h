// The records that cross the library boundary. Their layout is read by the
// host directly; GTDATA is also a stored file format (514 bytes, no gaps).
#ifndef TERVOLIN_LEGACY_RECORDS_H_
#define TERVOLIN_LEGACY_RECORDS_H_

#include <cstddef>
#include <cstdint>

#include "tervolin/legacy/cstring.h"

// Capacity of a card: the decoder never produces more points than this.
constexpr int kMaxCardPoints = 1024;

// One point of a dynamometer card.
struct CardPoint {
  float W = 0;  // position, fraction of the stroke (0 bottom, 1 top)
  float F = 0;  // load, hundredths of a kN
};

// A decoded dynamometer card. Copies take every field, all 1024 points
// whatever PointCount says.
struct Figure {
  float MaxW = 0;                         // largest position (decoder: 1.0)
  float MinW = 0;                         // smallest position (decoder: 0.0)
  float MaxF = 0;                         // largest load, hundredths of a kN
  float MinF = 0;                         // smallest load, hundredths of a kN
  int PointCount = 0;                     // valid entries at the front of Points
  CardPoint Points[kMaxCardPoints] = {};  // in time order
  float chongcheng = 0;                   // stroke length, m
  float chongci = 0;                      // stroke rate, strokes per minute
  float llcl = 0;                         // theoretical production, m3/d (> 1e-07: analysed)
  float cl = 0;                           // actual production, m3/d
  CString ID;                             // well name (GBK)
  CString RQ;                             // test time "20yy-mm-dd hh:mm:ss"
  float bx = 0;                           // pump efficiency, cl / llcl
};

// A card as a node of a list; null next ends the list. Assigning a card
// (or another node) into a node copies the 13 card fields and leaves next
// alone; a copy-constructed node starts a list of its own.
struct FigureS : Figure {
  FigureS* next = nullptr;  // following card, or null

  FigureS() = default;
  explicit FigureS(const Figure& card) : Figure(card) {}
  FigureS(const FigureS& other) : Figure(other) {}
  FigureS& operator=(const Figure& card) {
    Figure::operator=(card);
    return *this;
  }
  FigureS& operator=(const FigureS& other) {
    Figure::operator=(other);
    return *this;
  }
};

// The raw card packet of a field terminal, 514 bytes. Multi-byte integers
// are little-endian, as this platform's are.
struct GTDATA {
  uint16_t Addr;           // device address: high byte matched as AddrHigh, low as AddrLow
  uint8_t Year;            // year - 2000, plain number (not BCD)
  uint8_t Month;           // 1..12
  uint8_t Day;             // 1..31
  uint8_t Hour;            // 0..23
  uint8_t Minute;          // 0..59
  uint8_t Second;          // 0..59
  uint8_t Reserved1[414];  // host data, carried unchanged
  uint16_t Stroke100;      // stroke length, hundredths of a metre
  uint16_t Rate100;        // stroke rate, hundredths of a stroke per minute
  uint8_t Reserved2[86];   // host data, carried unchanged
  uint16_t Tail;           // host data, carried unchanged
};

static_assert(sizeof(GTDATA) == 514, "GTDATA is a 514-byte file format");
static_assert(offsetof(GTDATA, Addr) == 0);
static_assert(offsetof(GTDATA, Year) == 2);
static_assert(offsetof(GTDATA, Second) == 7);
static_assert(offsetof(GTDATA, Reserved1) == 8);
static_assert(offsetof(GTDATA, Stroke100) == 422);
static_assert(offsetof(GTDATA, Rate100) == 424);
static_assert(offsetof(GTDATA, Reserved2) == 426);
static_assert(offsetof(GTDATA, Tail) == 512);

// A packet as a node of a list; null next ends the list.
struct GTDLY : GTDATA {
  GTDLY* next = nullptr;  // following packet, or null
};

// What GTCL_DLL returns.
struct GTResult {
  int32_t Reserved = 0;     // not meaningful; the host does not read it
  FigureS* Card = nullptr;  // new one-node list with the completed card
};

// The summary of one analysed card; released with FreeReport.
struct Report_s {
  float MaxLoad = 0;     // MaxF / 100, kN
  float MinLoad = 0;     // MinF / 100, kN
  float Stroke = 0;      // m
  float StrokeRate = 0;  // strokes per minute
  float QTheory = 0;     // theoretical production, m3/d
  float QActual = 0;     // actual production, m3/d
  float Efficiency = 0;  // QActual / QTheory, 0 when QTheory <= 0
  CString WellName;      // from the address lookup
  CString TestTime;      // same form as Figure::RQ
  int32_t Reserved = 0;  // always 0
};

#endif  // TERVOLIN_LEGACY_RECORDS_H_
