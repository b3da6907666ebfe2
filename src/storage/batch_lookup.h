// The batch writer's lookups: each table's key columns, and the one
// statement that asks a table for many keys at once.
#ifndef TERVOLIN_STORAGE_BATCH_LOOKUP_H_
#define TERVOLIN_STORAGE_BATCH_LOOKUP_H_

#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

#include "storage/batch_writer.h"
#include "storage/db_session.h"

namespace tervolin {

struct BatchWriter::Lookup {
  const char* table;
  const char* well;  // key columns (UTF-8)
  const char* time;
  CString DbSettings::*connection;
  std::vector<const char*> figures;  // more columns Find reports
};

extern const BatchWriter::Lookup kPacketLookup, kFigureLookup, kCurveLookup, kLoadingLookup,
    kPumpLookup;

// A key to look for: the card it answers for, its texts (as stored), and
// whether the time is the padded one.
struct Probe {
  size_t card;
  const std::string* well;
  const std::string* time;
  bool padded;
};

// The rows of lookup's table that probes name, each handed to
// found(probe index, columns) with the columns lookup.figures names.
// kUnavailable when the database cannot be reached.
using ProbeFound = void (*)(void* context, size_t probe, const DbValue* columns);
Status LookProbes(DbSession& session, const BatchWriter::Lookup& lookup,
                  const std::vector<Probe>& probes, BatchWriter::ProbeTexts* texts,
                  void* context, ProbeFound found);

template <typename OnRow>
Status LookProbes(DbSession& session, const BatchWriter::Lookup& lookup,
                  const std::vector<Probe>& probes, BatchWriter::ProbeTexts* texts,
                  OnRow&& on_row) {
  using Callable = std::remove_reference_t<OnRow>;
  void* context = const_cast<void*>(static_cast<const void*>(&on_row));
  return LookProbes(session, lookup, probes, texts, context,
                    [](void* c, size_t probe, const DbValue* columns) {
                      (*static_cast<Callable*>(c))(probe, columns);
                    });
}

}  // namespace tervolin

#endif  // TERVOLIN_STORAGE_BATCH_LOOKUP_H_
