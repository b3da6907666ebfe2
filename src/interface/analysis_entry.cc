// The analysis entry's steps: name, complete, read JingCS, analyse, store.
#include "interface/analysis_entry.h"

#include <memory>

#include "storage/texts.h"

namespace tervolin {
namespace {

// Below this a card's llcl means it has not been analysed.
constexpr double kAnalysedMark = 1e-07;

}  // namespace

CString NameWell(const WellAddrTable& wells, int in_use, const GTDATA& packet) {
  return LookupWellName(wells, in_use, packet.Addr);
}

void CompleteCard(const GTDATA& packet, const CString& well, Figure& card) {
  card.ID = well;
  card.RQ = PaddedTimeText(packet);
  card.chongcheng = static_cast<float>(packet.Stroke100 / 100.0);
  card.chongci = static_cast<float>(packet.Rate100 / 100.0);
}

bool IsAnalysed(const Figure& card) { return static_cast<double>(card.llcl) > kAnalysedMark; }

JingParam ReadWellFor(Storage& storage, const Figure& card) {
  JingParam well = storage.ReadJingCS(card.ID);
  well.n = card.chongci;
  well.sl = card.chongcheng;
  return well;
}

float PumpEfficiency(float q_theory, float q_actual) {
  if (!(q_theory > 0)) return 0.0f;
  return static_cast<float>(static_cast<double>(q_actual) / q_theory);
}

void AnalyseCard(GTLY& analysis, Storage& storage, Figure& card) {
  if (!IsAnalysed(card)) {
    const JingParam well = ReadWellFor(storage, card);
    const Figure copy = card;
    const GTLYResult q = analysis.GTLYCalc(well, copy);
    card.llcl = q.QTheory;
    card.cl = q.QActual;
  }
  card.bx = PumpEfficiency(card.llcl, card.cl);
}

void StoreResults(Storage& storage, const GTDLY& packet, const Figure& card) {
  storage.SavePacket(&packet, card.ID);
  storage.SaveFigure(&packet, &card);
  storage.SaveCurve(&packet, &card);
}

GTResult AnalyseAndStore(const WellAddrTable& wells, int in_use, GTLY& analysis, Storage& storage,
                         const GTDLY& packet, Figure& card) {
  CompleteCard(packet, NameWell(wells, in_use, packet), card);
  AnalyseCard(analysis, storage, card);
  auto node = std::make_unique<FigureS>(card);
  node->next = nullptr;
  StoreResults(storage, packet, card);
  GTResult result;
  result.Card = node.release();
  return result;
}

}  // namespace tervolin
