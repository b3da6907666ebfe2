// The message panel export's steps: the analysis entry's steps for a card
// that has just arrived, with the panel drawn around them.
#ifndef TERVOLIN_INTERFACE_MESSAGE_PANEL_ENTRY_H_
#define TERVOLIN_INTERFACE_MESSAGE_PANEL_ENTRY_H_

#include "analysis/gtly.h"
#include "config/well_addr.h"
#include "storage/storage.h"
#include "tervolin/legacy/cdc.h"
#include "tervolin/legacy/crect.h"
#include "tervolin/legacy/records.h"

namespace tervolin {

// Names the well (the first of the in_use entries of wells), draws the
// caption, writes the packet's stroke and rate into card, analyses it
// unless it carries an analysis (its llcl and cl then take the results),
// stores packet, card and curve under the well name and the time text,
// draws the seven figures and the chart, and returns a new summary, or
// null when it cannot be allocated (the panel is drawn all the same).
// The card's ID, RQ and bx are not written: the stores get a copy that
// carries the name, the time and the efficiency.
Report_s* ShowMessagePanel(CDC& dc, const CRect& rect, const WellAddrTable& wells, int in_use,
                           GTLY& analysis, Storage& storage, const GTDLY& packet, Figure& card);

}  // namespace tervolin

#endif  // TERVOLIN_INTERFACE_MESSAGE_PANEL_ENTRY_H_
