// The analysis entry's steps: name, complete, read JingCS, analyse, store.
#include "interface/analysis_entry.h"

#include <cmath>
#include <memory>

#include "platform/gbk.h"
#include "platform/message_box.h"
#include "storage/table_values.h"
#include "storage/texts.h"
#include "tervolin/card_time.h"

namespace tervolin {
// Takes one received packet through to a stored card. AnalyseAndStore runs the steps in order on a
// card it changes in place: the well's name and the packet's time, stroke and rate go in first,
// the analysis works from those fields, and the store is handed the analysis outcome with the
// card. That outcome decides whether the rows are saved or the store is reported as failed.
CString NameWell(const WellAddrTable& wells, int in_use, const GTDATA& packet) {
  return LookupWellName(wells, in_use, packet.Addr);
}

// The hundredths are divided as doubles and narrowed once: a Stroke100 of 300 becomes 3.0 and a
// Rate100 of 650 becomes 6.5.
void CompleteCard(const GTDATA& packet, const CString& well, Figure& card) {
  card.ID = well;
  card.RQ = CString(PaddedTimeText(packet));
  card.chongcheng = static_cast<float>(packet.Stroke100 / 100.0);
  card.chongci = static_cast<float>(packet.Rate100 / 100.0);
}

// Needs a completed card, since ID is the lookup key and the card's rate and stroke replace the
// table's.
JingParam ReadWellFor(Storage& storage, const Figure& card, bool* reached) {
  JingParam well = storage.ReadJingCS(card.ID, reached);
  well.n = card.chongci;
  well.sl = card.chongcheng;
  return well;
}

Analysis AnalyseCard(GTLY& analysis, Storage& storage, Figure& card) {
  if (!CardMeasuresFinite(card)) {
    static const CString kFormat =
        Gbk("功图数据有误（含非有限数值），未分析，未保存\r\n井号:%s\r\n测试时间:%s");
    CString text;
    text.Format(kFormat, card.ID.GetString(), card.RQ.GetString());
    ShowMessageBox(text);
    card.llcl = card.cl = card.bx = 0.0f;
    return Analysis::kRefused;
  }
  if (!IsAnalysed(card)) {
    bool reached = true;
    const JingParam well = ReadWellFor(storage, card, &reached);
    const Figure copy = card;
    const GTLYResult q = analysis.GTLYCalc(well, copy);
    card.llcl = std::isfinite(q.QTheory) ? q.QTheory : 0.0f;
    card.cl = std::isfinite(q.QActual) ? q.QActual : 0.0f;
    card.bx = PumpEfficiency(card.llcl, card.cl);
    // The host gets the analysis it always got; a transient fault must
    // just not leave it in the tables as the card's analysis.
    return reached ? Analysis::kDone : Analysis::kNoParameters;
  }
  card.bx = PumpEfficiency(card.llcl, card.cl);
  return Analysis::kDone;
}

CardStore StoreResults(Storage& storage, const GTDLY& packet, const Figure& card,
                       Analysis analysis) {
  if (analysis == Analysis::kNoParameters) return storage.FailUnanalysed(&packet, &card);
  return storage.SaveResults(&packet, &card);
}

GTResult AnalyseAndStore(const WellAddrTable& wells, int in_use, GTLY& analysis, Storage& storage,
                         const GTDLY& packet, Figure& card) {
  CompleteCard(packet, NameWell(wells, in_use, packet), card);
  const Analysis analysed = AnalyseCard(analysis, storage, card);
  // Copied after the analysis so that the returned node carries its figures; the unique_ptr frees
  // the node if storing throws.
  auto node = std::make_unique<FigureS>(card);
  node->next = nullptr;
  StoreResults(storage, packet, card, analysed);
  GTResult result;
  result.Card = node.release();
  return result;
}

}  // namespace tervolin
