// Release exports: the host hands back what the library created.
#include "tervolin/legacy/exports.h"

void FreeFigure(Figure* card) { delete card; }

void FreeFigureList(FigureS* list) {
  while (list != nullptr) {
    FigureS* next = list->next;  // read before the node goes
    delete list;
    list = next;
  }
}

void FreePacketList(GTDLY* list) {
  while (list != nullptr) {
    GTDLY* next = list->next;
    delete list;
    list = next;
  }
}

void FreeReport(Report_s* report) { delete report; }
