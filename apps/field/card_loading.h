// A card's loading as it is stored beside its pump card (table
// CardLoading) and the wells' loading data it is computed on: the
// library's (tervolin/reanalysis.h, tervolin/loading_data.h), under the
// names this folder's callers use.
#ifndef TERVOLIN_APPS_FIELD_CARD_LOADING_H_
#define TERVOLIN_APPS_FIELD_CARD_LOADING_H_

#include "tervolin/loading_data.h"
#include "tervolin/reanalysis.h"

namespace tervolin::app {

using tervolin::CardLoadingRowOf;
using tervolin::ReadLoadingWells;
using tervolin::StoredCardLoading;

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_FIELD_CARD_LOADING_H_
