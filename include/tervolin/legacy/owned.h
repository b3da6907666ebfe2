// Owning pointers for the records the exports hand over, each released
// with its Free* export when the pointer goes.
#ifndef TERVOLIN_LEGACY_OWNED_H_
#define TERVOLIN_LEGACY_OWNED_H_

#include <memory>

#include "tervolin/legacy/exports.h"

namespace tervolin {

struct FigureFree {
  void operator()(Figure* card) const { FreeFigure(card); }
};
struct FigureListFree {
  void operator()(FigureS* list) const { FreeFigureList(list); }
};
struct PacketListFree {
  void operator()(GTDLY* list) const { FreePacketList(list); }
};
struct ReportFree {
  void operator()(Report_s* report) const { FreeReport(report); }
};

using OwnedFigure = std::unique_ptr<Figure, FigureFree>;
using OwnedFigureList = std::unique_ptr<FigureS, FigureListFree>;
using OwnedPacketList = std::unique_ptr<GTDLY, PacketListFree>;
using OwnedReport = std::unique_ptr<Report_s, ReportFree>;

}  // namespace tervolin

#endif  // TERVOLIN_LEGACY_OWNED_H_
