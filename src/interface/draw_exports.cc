// The chart and report exports: each opens the module-state bracket, hands
// the host's surface (or a do-nothing one for null) to the drawing, and
// lets no exception but the allocator's out-of-memory one reach the host.
#include <new>

#include "platform/module_state.h"
#include "render/card_view.h"
#include "render/null_dc.h"
#include "render/report_table.h"
#include "tervolin/cdc.h"
#include "tervolin/exports.h"

namespace {

template <typename Body>
void AtBoundary(Body body) {
  try {
    body();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    // Nothing to report through: the drawing simply stops.
  }
}

}  // namespace

void GTVIEW_DLL(CDC* dc, CRect rect, FigureS* list) {
  tervolin::ModuleStateGuard guard;
  AtBoundary([&] {
    tervolin::NullDC none;
    tervolin::DrawCardView(tervolin::SurfaceOrNull(dc, none), rect, list);
  });
}

void DrawReport_DLL(CDC* dc, CRect rect, FigureS* list) {
  tervolin::ModuleStateGuard guard;
  AtBoundary([&] {
    tervolin::NullDC none;
    tervolin::DrawReportTable(tervolin::SurfaceOrNull(dc, none), rect, list);
  });
  FreeFigureList(list);  // the list is ours now, drawn or not
}

void DrawReport_URDLL(CDC* dc, CRect rect, FigureS* list) {
  tervolin::ModuleStateGuard guard;
  AtBoundary([&] {
    tervolin::NullDC none;
    tervolin::DrawReportTable(tervolin::SurfaceOrNull(dc, none), rect, list);
  });
}
