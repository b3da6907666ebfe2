// OwnedList: a record list being built, released node by node if the
// build ends in an exception, handed over whole when it completes.
#ifndef TERVOLIN_STORAGE_OWNED_LIST_H_
#define TERVOLIN_STORAGE_OWNED_LIST_H_

#include "tervolin/records.h"

namespace tervolin {

template <typename Node>
struct OwnedList {
  Node* head = nullptr;

  OwnedList() = default;
  OwnedList(const OwnedList&) = delete;
  OwnedList& operator=(const OwnedList&) = delete;
  ~OwnedList() {
    while (head != nullptr) {
      Node* next = head->next;
      delete head;
      head = next;
    }
  }

  Node* Release() {
    Node* list = head;
    head = nullptr;
    return list;
  }
};

using FigureList = OwnedList<FigureS>;
using PacketList = OwnedList<GTDLY>;

}  // namespace tervolin

#endif  // TERVOLIN_STORAGE_OWNED_LIST_H_
