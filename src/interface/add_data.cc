// AddData: an array of raw packets -> a new packet list.
#include <cstring>

#include "platform/module_state.h"
#include "tervolin/legacy/exports.h"

GTDLY* AddData(int count, GTDLY* list, GTDATA* const items) {
  tervolin::ModuleStateGuard guard;
  if (count < 1) return list;
  FreePacketList(list);
  GTDLY* head = nullptr;
  GTDLY** tail = &head;
  try {
    for (int i = 0; i < count; ++i) {
      GTDLY* node = new GTDLY;
      std::memcpy(static_cast<GTDATA*>(node), &items[i], sizeof(GTDATA));
      node->next = nullptr;
      *tail = node;
      tail = &node->next;
    }
  } catch (...) {
    // Out of memory: the allocator's exception goes on to the host, as the
    // export promises, with nothing leaked.
    FreePacketList(head);
    throw;
  }
  return head;
}
