// The message panel export's steps.
#include "interface/message_panel_entry.h"

#include <new>

#include "interface/analysis_entry.h"
#include "render/chart_texts.h"
#include "render/message_panel.h"
#include "storage/texts.h"
#include "tervolin/card_time.h"

namespace tervolin {

Report_s* ShowMessagePanel(CDC& dc, const CRect& rect, const WellAddrTable& wells, int in_use,
                           GTLY& analysis, Storage& storage, const GTDLY& packet, Figure& card) {
  PanelValues values;
  values.well_name = NameWell(wells, in_use, packet);
  values.time_text = CString(PaddedTimeText(packet));
  DrawPanelCaption(dc, rect, values);

  // The rows are stored from a copy that carries the well name and the
  // time text, so that each names its well and its time (stored under the
  // card's own, empty, ID and RQ they could never be found and would
  // collide); the caller's card keeps its ID and RQ.
  Figure stored = card;
  CompleteCard(packet, values.well_name, stored);
  card.chongcheng = stored.chongcheng;
  card.chongci = stored.chongci;
  const Analysis analysed = AnalyseCard(analysis, storage, stored);
  card.llcl = stored.llcl;
  card.cl = stored.cl;
  StoreResults(storage, packet, stored, analysed);

  values.figures = {LoadKn(card.MaxF), LoadKn(card.MinF), card.chongcheng, card.chongci,
                    card.llcl,         card.cl,           stored.bx};
  Report_s* report = new (std::nothrow) Report_s(PanelReport(values));
  DrawPanelBody(dc, rect, values, card);
  return report;
}

}  // namespace tervolin
