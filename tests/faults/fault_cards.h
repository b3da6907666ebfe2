// The cards the fault tests store: well W1 (address 0x0105, one JingCS
// row), and a card for every (day, index) with its own test time and
// shape, not analysed yet, so each store reads JingCS and runs the
// analysis as a host's fresh card does.
#ifndef TERVOLIN_TESTS_FAULTS_FAULT_CARDS_H_
#define TERVOLIN_TESTS_FAULTS_FAULT_CARDS_H_

#include <cstring>
#include <string>

#include "tervolin/records.h"
#include "tervolin/store_batch.h"
#include "testing/card_fixtures.h"

namespace tervolin::testing {

inline const char* kFaultGtCfg = "1\nW1;1;T;5;使能\n";

// JingCS row of W1 in table units (the example well of card_fixtures.h).
inline const char* kFaultWellRow =
    "INSERT INTO JingCS (JingM, RQ, gjs, Dp, Dn, Lp, Pwh, Tjkwd, Smd, Tyqmd, Yymd, Bo, Rp, Vw, "
    "Rs, U1, Ug, Hd, H, Z, Gcd1, Gcd2, Gcd3, Gzj1, Gzj2, Gzj3, n, sl) VALUES ('W1', '2006-1-1', "
    "'1', 56, 62, 1000, 0.5, 30, 1000, 0.8, 860, 1.1, 30, 0.5, 20, 50, 10, 300, 1000, 0.9, 1000, "
    "0, 0, 22, 0, 0, 6, 3)";

// The packet of card (day, index): W1, 2006-03-<day>, the index counting
// seconds from midnight; 3 m stroke at 6 strokes a minute.
inline GTDLY FaultPacket(int day, int index) {
  GTDLY p;
  std::memset(static_cast<GTDATA*>(&p), 0, sizeof(GTDATA));
  p.next = nullptr;
  p.Addr = 0x0105;
  p.Year = 6;
  p.Month = 3;
  p.Day = static_cast<uint8_t>(day);
  p.Hour = static_cast<uint8_t>(index / 3600 % 24);
  p.Minute = static_cast<uint8_t>(index / 60 % 60);
  p.Second = static_cast<uint8_t>(index % 60);
  p.Stroke100 = 300;
  p.Rate100 = 600;
  return p;
}

// Fillage from full to a strong fluid pound, by index; the shapes repeat
// every kFaultShapes indices.
constexpr int kFaultShapes = 9;
inline Figure FaultCard(int index) {
  return MakeCard(150, 1.0f - 0.05f * static_cast<float>(index % kFaultShapes));
}

// The keys the three tables give the card: dly's unpadded time and the
// padded RQ of Figure and GTCureData.
inline std::string FaultPlainTime(int day, int index) {
  return "2006-3-" + std::to_string(day) + " " + std::to_string(index / 3600 % 24) + ":" +
         std::to_string(index / 60 % 60) + ":" + std::to_string(index % 60);
}
inline std::string FaultPaddedTime(int day, int index) {
  char text[32];
  std::snprintf(text, sizeof text, "2006-03-%02d %02d:%02d:%02d", day, index / 3600 % 24,
                index / 60 % 60, index % 60);
  return text;
}

// The word the hosts print for an outcome.
inline const char* OutcomeWord(tervolin::CardStore outcome) {
  switch (outcome) {
    case tervolin::CardStore::kStored:
      return "stored";
    case tervolin::CardStore::kAlreadyStored:
      return "present";
    case tervolin::CardStore::kSkipped:
      return "skipped";
    case tervolin::CardStore::kRefused:
      return "refused";
    case tervolin::CardStore::kFailed:
      break;
  }
  return "failed";
}

}  // namespace tervolin::testing

#endif  // TERVOLIN_TESTS_FAULTS_FAULT_CARDS_H_
