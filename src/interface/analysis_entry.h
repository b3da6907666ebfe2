// The steps of the analysis entry (GTCL_DLL) as plain functions, so that
// every export that analyses a card runs the same ones.
#ifndef TERVOLIN_INTERFACE_ANALYSIS_ENTRY_H_
#define TERVOLIN_INTERFACE_ANALYSIS_ENTRY_H_

#include "analysis/gtly.h"
#include "config/well_addr.h"
#include "storage/storage.h"
#include "tervolin/card_rules.h"
#include "tervolin/legacy/records.h"

namespace tervolin {

// The card's well: the first of the in_use entries of wells matching the
// packet's address, else " ".
CString NameWell(const WellAddrTable& wells, int in_use, const GTDATA& packet);

// Sets the card's ID to well, its RQ to the packet's padded time text and
// its stroke (m) and rate (1/min) from the packet's hundredths.
void CompleteCard(const GTDATA& packet, const CString& well, Figure& card);

// The well parameters of the card's well from JingCS, with n and sl
// replaced by the card's rate and stroke; *reached as ReadJingCS gives it.
JingParam ReadWellFor(Storage& storage, const Figure& card, bool* reached = nullptr);

enum class Analysis {
  kDone,          // analysed now or before
  kRefused,       // a measure is not finite
  kNoParameters,  // JingCS could not be read: the database was not reached or refused
};

// Analyses a card that is not analysed yet (its llcl and cl take the
// theoretical and actual production, 0 where the analysis gave no finite
// number) and sets its efficiency bx from llcl and cl either way. A card
// whose loads, positions, ranges, stroke or rate are not all finite is
// refused instead: one box naming its well and time, llcl, cl and bx 0.
// Where JingCS could not be read, the card is analysed on zeros as it
// always was, and kNoParameters says that this analysis is not to be
// stored.
Analysis AnalyseCard(GTLY& analysis, Storage& storage, Figure& card);

// Stores the packet in dly under the card's ID, the card in Figure and its
// curve in GTCureData, whole or not at all (Storage::SaveResults): a
// failing store reports, and the card's other stores roll back with it. A
// card with a number that is not finite is not stored, nor one whose
// parameters could not be read (reported as its first store's failed
// connect): hand in what AnalyseCard said.
CardStore StoreResults(Storage& storage, const GTDLY& packet, const Figure& card,
                       Analysis analysis = Analysis::kDone);

// The whole entry: names, completes, analyses and stores the card and
// returns a copy of it as the result's one node. Throws std::bad_alloc;
// when the node cannot be made, before anything is stored.
GTResult AnalyseAndStore(const WellAddrTable& wells, int in_use, GTLY& analysis, Storage& storage,
                         const GTDLY& packet, Figure& card);

}  // namespace tervolin

#endif  // TERVOLIN_INTERFACE_ANALYSIS_ENTRY_H_
