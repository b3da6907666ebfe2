// BatchWriter::UpdateAnalysis(es): stored cards analysed again, in one
// transaction: find their Figure rows, update their figures, replace or
// add their pump cards, replace their loading rows.
#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/gbk.h"
#include "storage/batch_lookup.h"
#include "storage/pump_card_codec.h"
#include "storage/store_rows.h"
#include "storage/table_values.h"

namespace tervolin {
namespace {

// Cards per statement: well inside every backend's limit of bound values.
constexpr size_t kCardsPerStatement = 100;

constexpr char kFigureOfCard[] = "SELECT ID AS w FROM Figure WHERE ID = ? AND RQ = ?";
constexpr char kDeletePump[] = "DELETE FROM PumpCard WHERE ID = ? AND RQ = ?";


// The pump card's row stored unless one of its key is there; a row
// another host stored meanwhile fails (PostgreSQL has spoiled the
// transaction by then).
Status StorePumpIfAbsent(DbSession& session, const PumpCardRow& pump) {
  const std::vector<std::string> values = BatchWriter::PumpValues(pump);
  DbRows rows;
  if (Status s = session.Query("SELECT ID FROM PumpCard WHERE RQ = ? AND ID = ?",
                               {values[1], values[0]}, &rows);
      !s.ok()) {
    return Failed("cannot store the pump card", s);
  }
  if (!rows.rows.empty()) return Status::Ok();
  Status s = session.Run(PumpCardInsertSql(), values);
  return s.ok() ? s : Failed("cannot store the pump card", s);
}

}  // namespace

Status BatchWriter::UpdateAnalysis(const CardToWrite& card) {
  if (Status begun = BeginOn(Which::kDb); !begun.ok()) return begun;
  const std::string well = GbkToUtf8(card.card.ID.str()), time = GbkToUtf8(card.card.RQ.str());
  DbRows rows;
  Status status = db_->Query(kFigureOfCard, {well, time}, &rows);
  if (!status.ok()) {
    status = Failed("cannot look the card up", status);
  } else if (rows.rows.empty()) {
    status = Status::NotFound("no Figure row has the card's well and time");
  } else if (Status s = db_->Run("UPDATE Figure SET llcl = ?, cl = ? WHERE ID = ? AND RQ = ?",
                                 {FormatNumber(card.card.llcl).str(),
                                  FormatNumber(card.card.cl).str(), well, time});
             !s.ok()) {
    status = Failed("cannot update the card", s);
  }
  if (status.ok() && card.pump && card.replace_pump && schema_.pump_cards) {
    // The pump card of the new analysis replaces the one stored before.
    Status s =
        db_->Run(kDeletePump, {AsStored(card.pump->well_name), AsStored(card.pump->test_time)});
    if (!s.ok()) status = Failed("cannot replace the pump card", s);
  }
  if (status.ok() && card.pump && schema_.pump_cards) status = StorePumpIfAbsent(*db_, *card.pump);
  if (status.ok() && card.loading && schema_.card_loadings) {
    status = ReplaceLoadingRow(*card.loading);
  }
  if (status.ok()) {
    if (Status s = db_->Commit(); !s.ok()) status = Failed("the update was not committed", s);
  }
  if (!status.ok()) {
    db_->Rollback();
    return status;
  }
  Committed();
  return status;
}

// Which cards have a Figure row, one lookup for the batch; a card the
// lookup misses is asked for as UpdateAnalysis asks, so that its outcome
// is the same whatever the texts' conversion makes of the keys.
Result<std::vector<char>> BatchWriter::FindFigures(const std::vector<const CardToWrite*>& cards,
                                                   std::vector<Status>* outcomes) {
  std::vector<std::string> wells(cards.size()), times(cards.size());
  std::vector<KeyRef> keys;
  keys.reserve(cards.size());
  for (size_t i = 0; i < cards.size(); ++i) {
    wells[i] = GbkToUtf8(cards[i]->card.ID.str());
    times[i] = GbkToUtf8(cards[i]->card.RQ.str());
    keys.emplace_back(&wells[i], &times[i]);
  }
  KeySet figures;
  if (Status s = LookRows(kFigureLookup, keys, &figures); !s.ok()) {
    return Failed("the batch could not look up its cards", s);
  }
  std::vector<char> found(cards.size(), 0);
  DbRows rows;
  for (size_t i = 0; i < cards.size(); ++i) {
    if (figures.count({wells[i], times[i]}) > 0) {
      found[i] = 1;
      continue;
    }
    if (Status s = db_->Query(kFigureOfCard, {wells[i], times[i]}, &rows); !s.ok()) {
      return Failed("cannot look the card up", s);
    }
    if (!rows.rows.empty()) {
      found[i] = 1;
    } else {
      (*outcomes)[i] = Status::NotFound("no Figure row has the card's well and time");
    }
  }
  return found;
}

// A hundred cards per statement, each card once: when a card comes twice,
// its last figures, as updating one after the other leaves it.
Status BatchWriter::UpdateFigures(const std::vector<const CardToWrite*>& cards,
                                  const std::vector<char>& found) {
  std::vector<size_t> to_update;
  {
    KeySet seen;
    for (size_t i = cards.size(); i-- > 0;) {
      if (found[i] && seen.emplace(cards[i]->card.ID.str(), cards[i]->card.RQ.str()).second) {
        to_update.push_back(i);
      }
    }
    std::reverse(to_update.begin(), to_update.end());
  }
  if (Status s = db_->Connect(); !s.ok()) return Failed("the database cannot be reached", s);
  std::vector<std::string> params;
  for (size_t from = 0; from < to_update.size(); from += kCardsPerStatement) {
    const size_t to = std::min(to_update.size(), from + kCardsPerStatement);
    // The figures come as texts, which SQLite's column affinity and
    // PostgreSQL's cast read as the one-card update's bound values.
    std::string sql =
        postgres_ ? "UPDATE Figure SET llcl = CAST(v.l AS double precision), cl = CAST(v.c AS "
                    "double precision) FROM (VALUES "
                  : "UPDATE Figure SET llcl = v.column3, cl = v.column4 FROM (VALUES ";
    params.clear();
    for (size_t k = from; k < to; ++k) {
      const Figure& f = cards[to_update[k]]->card;
      sql += k == from ? "(?, ?, ?, ?)" : ", (?, ?, ?, ?)";
      params.insert(params.end(), {GbkToUtf8(f.ID.str()), GbkToUtf8(f.RQ.str()),
                                   FormatNumber(f.llcl).str(), FormatNumber(f.cl).str()});
    }
    sql += postgres_ ? ") AS v(w, t, l, c) WHERE Figure.ID = v.w AND Figure.RQ = v.t"
                     : ") AS v WHERE Figure.ID = v.column1 AND Figure.RQ = v.column2";
    if (Status s = db_->Run(sql, params); !s.ok()) {
      return Failed("cannot update the batch's cards", s);
    }
  }
  return Status::Ok();
}

// A card analysed again keeps the pump card stored before, unless it is
// of other parameters (replace_pump): then the new one replaces it, in
// the same transaction.
Status BatchWriter::ReplacePumpCards(const std::vector<const CardToWrite*>& cards,
                                     const std::vector<char>& found) {
  std::vector<std::optional<Key>> keys(cards.size());
  std::vector<KeyRef> refs;
  for (size_t i = 0; i < cards.size(); ++i) {
    if (!found[i] || !cards[i]->pump) continue;
    keys[i] = Key{AsStored(cards[i]->pump->well_name), AsStored(cards[i]->pump->test_time)};
    refs.emplace_back(&keys[i]->first, &keys[i]->second);
  }
  KeySet pumps;
  if (Status s = LookRows(kPumpLookup, refs, &pumps); !s.ok()) {
    return Failed("the batch could not look up its pump cards", s);
  }
  std::vector<std::vector<std::string>> rows;
  std::unordered_map<Key, size_t, KeyHash> written;  // rows of this batch, by key
  for (size_t i = 0; i < cards.size(); ++i) {
    if (!keys[i]) continue;
    const Key& key = *keys[i];
    const bool replace = cards[i]->replace_pump;
    if (!replace && (pumps.count(key) > 0 || written.count(key) > 0)) continue;
    const CardToWrite::Encoded& encoded = cards[i]->encoded;
    // Made beforehand on the caller's workers, or here.
    std::vector<std::string> values = encoded.made && !encoded.pump.empty()
                                          ? encoded.pump
                                          : PumpValues(*cards[i]->pump);
    if (auto at = written.find(key); at != written.end()) {
      rows[at->second] = std::move(values);  // as one after the other leaves it
      continue;
    }
    if (pumps.count(key) > 0) {
      if (Status s = db_->Run(kDeletePump, {key.first, key.second}); !s.ok()) {
        return Failed("cannot replace the batch's pump cards", s);
      }
    }
    written.emplace(key, rows.size());
    rows.push_back(std::move(values));
  }
  return InsertRows(Which::kDb, PumpCardInsertSql(), rows,
                    "another host stored some of the batch's pump cards meanwhile",
                    "cannot store the batch's pump cards");
}

// A card analysed again has its loading row replaced whole; a card that
// comes twice keeps its last.
Status BatchWriter::ReplaceLoadingRows(const std::vector<const CardToWrite*>& cards,
                                       const std::vector<char>& found) {
  KeySet replaced;
  for (size_t i = cards.size(); i-- > 0;) {
    const CardToWrite& c = *cards[i];
    if (!found[i] || !c.loading) continue;
    if (!replaced.emplace(c.loading->well_name, c.loading->test_time).second) continue;
    if (Status s = ReplaceLoadingRow(*c.loading); !s.ok()) return s;
  }
  return Status::Ok();
}

Result<std::vector<Status>> BatchWriter::UpdateAnalyses(
    const std::vector<const CardToWrite*>& cards, const ClaimMaker* claim, bool* claimed) {
  if (claimed != nullptr) *claimed = false;
  std::vector<Status> outcomes(cards.size());
  if (cards.empty() && claim == nullptr) return outcomes;
  if (Status begun = BeginOn(Which::kDb); !begun.ok()) return begun;
  Status s;
  bool refused = false;  // the claim returned no row
  try {
    Result<std::vector<char>> found = FindFigures(cards, &outcomes);
    s = found.status();
    if (found.ok()) {
      s = UpdateFigures(cards, *found);
      if (s.ok() && schema_.pump_cards) s = ReplacePumpCards(cards, *found);
      if (s.ok() && schema_.card_loadings) s = ReplaceLoadingRows(cards, *found);
    }
    if (s.ok() && claim != nullptr) {
      const CardWriter::Claim made = (*claim)(outcomes);
      DbRows rows;
      if (Status ran = db_->Query(made.sql, made.params, &rows); !ran.ok()) {
        s = Failed("the batch's claim failed", ran);
      } else {
        refused = rows.rows.empty();
      }
    }
    if (s.ok() && refused) {
      // Claimed by another meanwhile: none of the batch is made.
      db_->Rollback();
      return outcomes;
    }
    if (s.ok()) {
      if (Status committed = db_->Commit(); !committed.ok()) {
        s = Failed("the batch's updates were not committed and none of them is made", committed);
      }
    }
  } catch (...) {
    db_->Rollback();
    throw;
  }
  if (!s.ok()) {
    db_->Rollback();
    return s;
  }
  if (claimed != nullptr) *claimed = claim != nullptr;
  Committed();
  return outcomes;
}

}  // namespace tervolin
