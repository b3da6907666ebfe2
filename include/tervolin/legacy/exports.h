// The exported functions and variable of libtervolin.so. C++ linkage:
// the mangled names carry the full signatures. Call one export at a time,
// from one thread.
#ifndef TERVOLIN_LEGACY_EXPORTS_H_
#define TERVOLIN_LEGACY_EXPORTS_H_

#include "tervolin/legacy/cstring.h"
#include "tervolin/legacy/records.h"
#include "tervolin/visibility.h"

// Decodes count compressed 16-bit words into a new card (never null).
// count above 1024 decodes the first 1024; a negative count gives an empty card.
TERVOLIN_EXPORT Figure* ZipdataCode(unsigned short* const words, int count);

// Releases list and returns a new list of copies of items[0..count-1];
// with count < 1 returns list untouched.
TERVOLIN_EXPORT GTDLY* AddData(int count, GTDLY* list, GTDATA* const items);

// Names, completes, analyses and stores one card; returns a copy of it.
//
// ZipdataCode, AddData and GTCL_DLL raise std::bad_alloc when memory runs
// out; no other exception leaves any export.
TERVOLIN_EXPORT GTResult GTCL_DLL(GTDLY* packet, Figure* card);

// Loads GT.cfg from the current directory into the well address table.
TERVOLIN_EXPORT void ReadGTP(void);

// Well name of a device address, or " " when the table has none.
TERVOLIN_EXPORT CString ReadJinghao(unsigned short address);

// Runs the host's statement on table dly; returns the packets or null.
TERVOLIN_EXPORT GTDLY* ReadDataBase(CString statement);

// Runs the host's statement on table Figure; returns the cards or null.
TERVOLIN_EXPORT FigureS* ReadDataBaseF(CString statement);

// Number of entries of the well address table in use.
extern TERVOLIN_EXPORT int Postion;

// Release what the library created. Each accepts null. Lists are released
// node by node to the end.
TERVOLIN_EXPORT void FreeFigure(Figure* card);
TERVOLIN_EXPORT void FreeFigureList(FigureS* list);
TERVOLIN_EXPORT void FreePacketList(GTDLY* list);
TERVOLIN_EXPORT void FreeReport(Report_s* report);

#endif  // TERVOLIN_LEGACY_EXPORTS_H_
