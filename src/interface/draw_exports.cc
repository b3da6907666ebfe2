// The drawing exports: each opens the module-state bracket, hands the
// host's surface (or a do-nothing one for null) to its core, and lets no
// exception reach the host; out of memory ends a drawing where it was and
// gives drawmsg_DLL its failure result, null.
#include "interface/library.h"
#include "interface/message_panel_entry.h"
#include "platform/module_state.h"
#include "render/card_view.h"
#include "render/null_dc.h"
#include "render/report_table.h"
#include "tervolin/legacy/cdc.h"
#include "tervolin/legacy/exports.h"

void GTVIEW_DLL(CDC* dc, CRect rect, FigureS* list) {
  tervolin::ModuleStateGuard guard;
  try {
    tervolin::NullDC none;
    tervolin::DrawCardView(tervolin::SurfaceOrNull(dc, none), rect, list);
  } catch (...) {
  }
}

void DrawReport_DLL(CDC* dc, CRect rect, FigureS* list) {
  tervolin::ModuleStateGuard guard;
  try {
    tervolin::NullDC none;
    tervolin::DrawReportTable(tervolin::SurfaceOrNull(dc, none), rect, list);
  } catch (...) {
  }
  FreeFigureList(list);  // the list is ours now, drawn or not
}

void DrawReport_URDLL(CDC* dc, CRect rect, FigureS* list) {
  tervolin::ModuleStateGuard guard;
  try {
    tervolin::NullDC none;
    tervolin::DrawReportTable(tervolin::SurfaceOrNull(dc, none), rect, list);
  } catch (...) {
  }
}

Report_s* drawmsg_DLL(CDC* dc, GTDLY* packet, CRect rect, Figure* card) {
  tervolin::ModuleStateGuard guard;
  if (packet == nullptr || card == nullptr) return nullptr;
  try {
    tervolin::Library& lib = tervolin::Lib();
    tervolin::NullDC none;
    return tervolin::ShowMessagePanel(tervolin::SurfaceOrNull(dc, none), rect, lib.wells, Postion,
                                      lib.analysis, lib.storage, *packet, *card);
  } catch (...) {
    return nullptr;
  }
}
