// BatchWriter::WriteBatch in its steps: sort the cards, make their keys,
// begin, delete what they replace, look up what is stored under the lock,
// plan the inserts, run them, commit.
#include <algorithm>
#include <utility>

#include "platform/gbk.h"
#include "storage/batch_lookup.h"
#include "storage/card_loading_codec.h"
#include "storage/pump_card_codec.h"
#include "storage/store_rows.h"
#include "storage/table_values.h"
#include "storage/texts.h"
#include "tervolin/card_time.h"

namespace tervolin {
namespace {

// Rows per insert: well inside every backend's limit of bound values.
constexpr size_t kRowsPerInsert = 100;
// Fewer rows than this go in by the multi-row insert on PostgreSQL too.
constexpr size_t kCopyFromRows = 16;

// A store's one-row insert (GBK, as the exports run it) in UTF-8, made
// once per table.
const std::string& Utf8Insert(const StoreTable& table) {
  static const std::string packets = GbkToUtf8(PacketStore().insert.str());
  static const std::string figures = GbkToUtf8(FigureStore().insert.str());
  static const std::string curves = GbkToUtf8(CurveStore().insert.str());
  return &table == &PacketStore() ? packets : &table == &FigureStore() ? figures : curves;
}

}  // namespace

// What of a batch's keys the tables hold, looked up under its lock.
struct BatchWriter::Stored {
  KeySet packets, figures, curves, pumps, loadings;
};

// The rows to insert, per table, in the order they are inserted.
struct BatchWriter::Plan {
  struct Table {
    Which which;
    const std::string* insert;  // the one-row insert
    std::vector<std::vector<std::string>> rows;
  };
  Table packets{Which::kDb, &Utf8Insert(PacketStore()), {}},
      figures{Which::kDb, &Utf8Insert(FigureStore()), {}},
      pumps{Which::kDb, &PumpCardInsertSql(), {}},
      loadings{Which::kDb, &CardLoadingInsertSql(), {}},
      curves{Which::kDba, &Utf8Insert(CurveStore()), {}};
  std::vector<CardToWrite::Encoded> own;  // of cards that came without
};

std::vector<size_t> BatchWriter::Sort(const std::vector<const CardToWrite*>& cards,
                                      std::vector<CardWritten>* written) const {
  std::vector<size_t> storable;
  for (size_t i = 0; i < cards.size(); ++i) {
    const CardToWrite& c = *cards[i];
    if (!Storable(c.packet, c.card.ID)) {
      (*written)[i].outcome = CardStore::kSkipped;
    } else if (!CardWritable(c.card)) {
      (*written)[i].outcome = CardStore::kRefused;
    } else {
      storable.push_back(i);
    }
  }
  return storable;
}

std::vector<BatchWriter::CardKeys> BatchWriter::KeysOf(const std::vector<const CardToWrite*>& cards,
                                                       const std::vector<size_t>& storable) {
  std::vector<CardKeys> keys(cards.size());
  for (size_t i : storable) {
    const CardToWrite& c = *cards[i];
    CardKeys& k = keys[i];
    k.well = GbkToUtf8(c.card.ID.str());
    k.plain = TimeText(c.packet).str();
    k.padded = PaddedTimeText(c.packet);
    k.rq = GbkToUtf8(c.card.RQ.str());
    if (c.pump) k.pump = Key{AsStored(c.pump->well_name), AsStored(c.pump->test_time)};
    if (c.loading) k.loading = Key{AsStored(c.loading->well_name), AsStored(c.loading->test_time)};
  }
  return keys;
}

// A card that replaces another: the other's rows go first, in this
// transaction, so that the lookups after find none of them.
Status BatchWriter::DeleteReplaced(const std::vector<const CardToWrite*>& cards,
                                   const std::vector<size_t>& storable,
                                   const std::vector<CardKeys>& keys) {
  for (size_t i : storable) {
    if (!cards[i]->replace) continue;
    if (Status gone = DeleteCardRows(keys[i]); !gone.ok()) return gone;
  }
  return Status::Ok();
}

Result<BatchWriter::Stored> BatchWriter::LookStored(const std::vector<const CardToWrite*>& cards,
                                                    const std::vector<size_t>& storable,
                                                    const std::vector<CardKeys>& keys,
                                                    bool trust_find) {
  std::vector<KeyRef> plain_keys, both_keys, pump_keys, loading_keys;
  for (size_t i : storable) {
    if (trust_find && cards[i]->none_stored) continue;  // Find looked for them just now
    const CardKeys& k = keys[i];
    plain_keys.emplace_back(&k.well, &k.plain);
    both_keys.emplace_back(&k.well, &k.plain);
    both_keys.emplace_back(&k.well, &k.padded);
    if (k.pump) pump_keys.emplace_back(&k.pump->first, &k.pump->second);
    if (k.loading) loading_keys.emplace_back(&k.loading->first, &k.loading->second);
  }
  Stored stored;
  Status looked = LookRows(kPacketLookup, plain_keys, &stored.packets);
  if (looked.ok()) looked = LookRows(kFigureLookup, both_keys, &stored.figures);
  if (looked.ok()) looked = LookRows(kCurveLookup, both_keys, &stored.curves);
  if (looked.ok() && schema_.pump_cards) looked = LookRows(kPumpLookup, pump_keys, &stored.pumps);
  if (looked.ok() && schema_.card_loadings) {
    looked = LookRows(kLoadingLookup, loading_keys, &stored.loadings);
  }
  if (!looked.ok()) return Failed("the batch could not look up its rows", looked);
  return stored;
}

BatchWriter::Plan BatchWriter::PlanInserts(const std::vector<const CardToWrite*>& cards,
                                           const std::vector<size_t>& storable,
                                           const std::vector<CardKeys>& keys, const Stored& before,
                                           std::vector<CardWritten>* written) const {
  Plan plan;
  Stored stored = before;  // and what the plan adds, so a card that comes twice goes once
  for (size_t i : storable) {
    const CardToWrite& c = *cards[i];
    const CardKeys& k = keys[i];
    const CardToWrite::Encoded* e = &c.encoded;
    if (!c.encoded.made) {
      EncodeRows(c, &plan.own.emplace_back());
      e = &plan.own.back();
    }
    bool inserted = false;
    if (stored.packets.count({k.well, k.plain}) == 0) {
      plan.packets.rows.push_back(e->packet);
      stored.packets.emplace(k.well, k.plain);
      inserted = true;
    }
    if (c.card.PointCount >= 1) {
      for (auto [set, rows, values] :
           {std::tuple{&stored.figures, &plan.figures.rows, &e->figure},
            std::tuple{&stored.curves, &plan.curves.rows, &e->curve}}) {
        if (set->count({k.well, k.plain}) > 0 || set->count({k.well, k.padded}) > 0) continue;
        rows->push_back(*values);
        set->emplace(k.well, k.rq);
        inserted = true;
      }
    }
    if (k.pump && schema_.pump_cards && stored.pumps.insert(*k.pump).second) {
      plan.pumps.rows.push_back(e->pump);
    }
    if (k.loading && schema_.card_loadings && stored.loadings.insert(*k.loading).second) {
      plan.loadings.rows.push_back(e->loading);
    }
    (*written)[i].outcome = inserted ? CardStore::kStored : CardStore::kAlreadyStored;
  }
  return plan;
}

const std::string& BatchWriter::InsertText(const std::string& one, size_t rows) {
  auto [at, added] = insert_texts_.try_emplace({&one, rows});
  if (added) {
    // The one-row insert ("... VALUES (?, ...)") with more tuples.
    const size_t values = one.rfind("VALUES ");
    const std::string tuple = one.substr(values + 7);
    std::string out = one;
    for (size_t i = 1; i < rows; ++i) out += ", " + tuple;
    at->second = std::move(out);
  }
  return at->second;
}

// Of "INSERT INTO t (a, b) VALUES (?, CAST(NULLIF(?, '') AS ...))".
BatchWriter::CopyTarget BatchWriter::CopyTargetOf(const std::string& insert) {
  CopyTarget target;
  const size_t into = insert.find("INSERT INTO ") + 12;
  const size_t open = insert.find(" (", into);
  const size_t close = insert.find(')', open);
  target.table = insert.substr(into, open - into);
  std::string list = insert.substr(open + 2, close - open - 2);
  for (size_t at = 0; at <= list.size();) {
    const size_t comma = std::min(list.find(", ", at), list.size());
    target.columns.push_back(list.substr(at, comma - at));
    at = comma + 2;
  }
  // The values' tuple, split at the commas outside parentheses.
  const size_t values = insert.rfind("VALUES (") + 8;
  int depth = 0;
  std::string item;
  for (size_t i = values; i < insert.size(); ++i) {
    const char c = insert[i];
    if (depth == 0 && (c == ',' || c == ')')) {
      target.null_if_empty.push_back(item.find("NULLIF") != std::string::npos);
      item.clear();
      if (c == ')') break;
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')') --depth;
    item += c;
  }
  return target;
}

Status BatchWriter::InsertRows(Which which, const std::string& one,
                               std::vector<std::vector<std::string>>& rows,
                               const char* duplicate_why, const char* failed_why) {
  DbSession& session = SessionOf(which);
  if (rows.empty()) return Status::Ok();
  // COPY: the server parses the rows' texts by the columns' types as the
  // insert's bound values are, some times faster for many rows; for a few
  // its extra round trips cost more than the statement (an ingest
  // committing every card took 1.8 times as long by COPY).
  if (session.postgres() && rows.size() >= kCopyFromRows) {
    auto [at, added] = copy_targets_.try_emplace(&one);
    if (added) at->second = CopyTargetOf(one);
    const CopyTarget& target = at->second;
    if (target.columns.size() == target.null_if_empty.size()) {
      bool copied = false;
      const Status s =
          session.CopyRows(target.table, target.columns, target.null_if_empty, rows, &copied);
      if (s.code() == ErrorCode::kAlreadyExists) return Status::AlreadyExists(duplicate_why);
      if (!s.ok()) return Failed(failed_why, s);
      if (copied) return s;
    }
  }
  std::vector<std::string> params;
  for (size_t from = 0; from < rows.size(); from += kRowsPerInsert) {
    const size_t to = std::min(rows.size(), from + kRowsPerInsert);
    params.clear();
    for (size_t r = from; r < to; ++r) {
      for (std::string& v : rows[r]) params.push_back(std::move(v));
    }
    const Status s = session.Run(InsertText(one, to - from), params);
    if (s.code() == ErrorCode::kAlreadyExists) return Status::AlreadyExists(duplicate_why);
    if (!s.ok()) return Failed(failed_why, s);
  }
  return Status::Ok();
}

Status BatchWriter::RunInserts(Plan& plan) {
  for (Plan::Table* t : {&plan.packets, &plan.figures, &plan.pumps, &plan.loadings, &plan.curves}) {
    Status s = InsertRows(t->which, *t->insert, t->rows,
                          "another host stored some of the batch's rows meanwhile",
                          "the batch's insert failed");
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

Result<std::vector<CardWritten>> BatchWriter::WriteBatch(
    const std::vector<const CardToWrite*>& cards) {
  std::vector<CardWritten> written(cards.size());
  const std::vector<size_t> storable = Sort(cards, &written);
  if (storable.empty()) return written;
  const std::vector<CardKeys> keys = KeysOf(cards, storable);
  Status s = WriteStorable(cards, storable, keys, true, &written);
  const bool trusted = std::any_of(storable.begin(), storable.end(),
                                   [&](size_t i) { return cards[i]->none_stored; });
  if (s.code() == ErrorCode::kAlreadyExists && trusted) {
    // Another writer stored some of what Find found absent: the batch
    // again as one that looks first, under its lock.
    s = WriteStorable(cards, storable, keys, false, &written);
  }
  if (!s.ok()) return s;
  return written;
}

Status BatchWriter::WriteStorable(const std::vector<const CardToWrite*>& cards,
                                  const std::vector<size_t>& storable,
                                  const std::vector<CardKeys>& keys, bool trust_find,
                                  std::vector<CardWritten>* written) {
  if (Status begun = BeginBatch(); !begun.ok()) return begun;
  Status s;
  try {
    s = DeleteReplaced(cards, storable, keys);
    if (s.ok()) {
      Result<Stored> stored = LookStored(cards, storable, keys, trust_find);
      if (!stored.ok()) {
        s = stored.status();
      } else {
        Plan plan = PlanInserts(cards, storable, keys, *stored, written);
        s = RunInserts(plan);
      }
    }
  } catch (...) {
    RollbackBatch();
    throw;
  }
  if (!s.ok()) {
    RollbackBatch();
    return s;
  }
  return CommitBatch();
}

}  // namespace tervolin
