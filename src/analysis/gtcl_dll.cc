// GTCL_DLL: one received card named, completed, analysed and stored.
#include "analysis/gtcl_dll.h"

#include "config/well_addr.h"
#include "interface/library.h"
#include "platform/module_state.h"
#include "tervolin/exports.h"

namespace tervolin {

// The test time text of a card. The doubled zero flag is the text the
// stored rows have always been keyed by; printf reads it as %02d.
constexpr char kTestTimeFormat[] = "20%002d-%002d-%002d %002d:%002d:%002d";

// Below this a card's llcl means it has not been analysed.
constexpr double kAnalysedMark = 1e-07;

void SaveResults(const GTDLY& packet, const Figure& card) {
  Library& lib = Lib();
  lib.dly_save_table.SavePacket(&packet, card.ID);
  lib.figure_table.SaveFigure(&packet, &card);
  lib.curve_table.SaveCurve(&packet, &card);
}

float PumpEfficiency(float q_theory, float q_actual) {
  if (!(q_theory > 0)) return 0.0f;
  return static_cast<float>(static_cast<double>(q_actual) / q_theory);
}

}  // namespace tervolin

GTResult GTCL_DLL(GTDLY* packet, Figure* card) {
  tervolin::ModuleStateGuard guard;
  GTResult result;
  if (packet == nullptr || card == nullptr) return result;

  card->ID = tervolin::LookupWellName(packet->Addr);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
  card->RQ.Format(tervolin::kTestTimeFormat, unsigned{packet->Year}, unsigned{packet->Month},
                  unsigned{packet->Day}, unsigned{packet->Hour}, unsigned{packet->Minute},
                  unsigned{packet->Second});
#pragma GCC diagnostic pop
  card->chongcheng = static_cast<float>(packet->Stroke100 / 100.0);
  card->chongci = static_cast<float>(packet->Rate100 / 100.0);

  float q_theory = 0;
  float q_actual = 0;
  if (static_cast<double>(card->llcl) > tervolin::kAnalysedMark) {
    q_theory = card->llcl;
    q_actual = card->cl;
  } else {
    tervolin::Library& lib = tervolin::Lib();
    tervolin::JingParam well = lib.jingcs_table.ReadJingCS(card->ID);
    well.n = card->chongci;
    well.sl = card->chongcheng;
    const Figure copy = *card;
    const tervolin::GTLYResult q = lib.analysis.GTLYCalc(well, copy);
    q_theory = q.QTheory;
    q_actual = q.QActual;
    card->llcl = q_theory;
    card->cl = q_actual;
  }
  card->bx = tervolin::PumpEfficiency(q_theory, q_actual);

  FigureS* node = new FigureS(*card);
  node->next = nullptr;
  tervolin::SaveResults(*packet, *card);
  result.Card = node;
  return result;
}
