// SaveResults: a card's packet, card and curve stored whole or not at all.
#include <exception>

#include "storage/card_text.h"
#include "storage/storage.h"
#include "storage/store_rows.h"
#include "storage/table_values.h"

namespace tervolin {
namespace {

struct Step {
  const StoreTable* table;
  StoreRow row;
};

// How one transaction of a card's stores ended.
struct GroupEnd {
  bool inserted_card = false;          // committed with a new packet, card or curve row
  bool retry = false;                  // rolled back: a row was stored by another meanwhile
  const StoreTable* failed = nullptr;  // rolled back: this store's failure
  StoreFailure failure = StoreFailure::kNone;
  CString statement;  // for kStatement
};

// The steps in one transaction (a savepoint inside a batch). Rolls back on
// every path but success, an escaping exception included.
GroupEnd StoreGroup(DbConn& conn, const CString& connection, const std::vector<Step>& steps) {
  GroupEnd end;
  switch (conn.Begin(connection)) {
    case DbConn::Begun::kOk:
      break;
    case DbConn::Begun::kConnectFailed:
      end.failed = steps.front().table;
      end.failure = StoreFailure::kConnect;
      return end;
    case DbConn::Begun::kStatementFailed:
      end.failed = steps.front().table;
      end.failure = StoreFailure::kStatement;
      end.statement = conn.failed_statement();
      return end;
  }
  try {
    for (const Step& step : steps) {
      const StoreAttempt attempt = TryStoreIfAbsent(conn, connection, *step.table, step.row);
      if (attempt.duplicate) {
        end.retry = true;
        conn.Rollback(connection);
        return end;
      }
      if (attempt.failure != StoreFailure::kNone) {
        end.failed = step.table;
        end.failure = attempt.failure;
        conn.Rollback(connection);
        return end;
      }
      // The pump card rides along: only the card's own rows make it stored.
      if (step.table != &PumpCardStore() && step.table != &CardLoadingStore()) {
        end.inserted_card |= attempt.outcome == StoreOutcome::kStored;
      }
    }
    if (!conn.Commit(connection)) {
      end.failed = steps.back().table;
      end.failure = StoreFailure::kStatement;
      end.statement = conn.failed_statement();
      end.inserted_card = false;
      conn.Rollback(connection);
    }
  } catch (...) {
    conn.Rollback(connection);
    throw;
  }
  return end;
}

// Another host may store the same card at the same moment; its rows are
// found on the second try.
constexpr int kTries = 2;

}  // namespace

bool Storage::OneDatabase() const {
  const std::string key = DbConn::KeyOf(settings_.pDb);
  return !key.empty() && key == DbConn::KeyOf(settings_.pDba);
}

CardStore Storage::SaveResults(const GTDATA* packet, const Figure* card) {
  if (packet == nullptr || card == nullptr) return CardStore::kSkipped;
  const CardStore outcome = StoreCard(*packet, *card);
  last_card_ = {card->ID, card->RQ, outcome};
  if (batch_) batch_->push_back(last_card_);
  return outcome;
}

CardStore Storage::FailUnanalysed(const GTDATA* packet, const Figure* card) {
  if (packet == nullptr || card == nullptr) return CardStore::kSkipped;
  CardStore outcome = CardStore::kSkipped;
  if (Storable(*packet, card->ID)) {
    outcome = CardStore::kFailed;
    // The read has logged its failure already.
    ReportBox(reporter_, PacketStore().connect_box());
  }
  last_card_ = {card->ID, card->RQ, outcome};
  if (batch_) batch_->push_back(last_card_);
  return outcome;
}

CardStore Storage::StoreCard(const GTDATA& packet, const Figure& card) {
  if (!Storable(packet, card.ID)) return CardStore::kSkipped;
  if (!CardWritable(card)) return CardStore::kRefused;
  LoadSettings();
  // Boxes wait until the card's transaction has let go of its locks: a
  // modal box must not hold other hosts up.
  CollectingReporter held;
  CardRowsEnd end;
  {
    const ScopedReporter holding(conn_, &held);
    end = StoreCardRows(conn_, settings_, OneDatabase(), packet, card, nullptr);
  }
  held.PassBoxesTo(reporter_);
  if (end.failed != nullptr) {
    ReportStoreFailure(reporter_, *end.failed, end.failure, end.statement);
    return CardStore::kFailed;
  }
  return end.outcome;
}

CardRowsEnd StoreCardRows(DbConn& conn, const DbSettings& settings, bool one_database,
                          const GTDATA& packet, const Figure& card, const StoreRow* pump,
                          const StoreRow* loading) {
  const CString points(card.PointCount >= 1 ? EncodeCard(card) : std::string());
  std::vector<Step> first{{&PacketStore(), PacketRow(packet, card.ID)},
                          {&FigureStore(), FigureRow(packet, card, &points)}};
  if (pump != nullptr) first.push_back({&PumpCardStore(), *pump});
  if (loading != nullptr) first.push_back({&CardLoadingStore(), *loading});
  std::vector<Step> second{{&CurveStore(), CurveRow(packet, card, &points)}};
  if (one_database) {
    first.push_back(std::move(second.front()));
    second.clear();
  }
  CardRowsEnd out;
  GroupEnd end;
  bool inserted = false;
  for (const std::vector<Step>* group : {&first, &second}) {
    if (group->empty()) continue;
    const CString& connection = settings.*(group->front().table->connection);
    for (int attempt = 1; attempt <= kTries; ++attempt) {
      end = StoreGroup(conn, connection, *group);
      if (!end.retry) break;
      if (attempt == kTries) {
        end.failed = group->front().table;
        end.failure = StoreFailure::kInsert;
      }
    }
    if (end.failed != nullptr) break;
    inserted |= end.inserted_card;
  }
  if (end.failed != nullptr) {
    out.outcome = CardStore::kFailed;
    out.failed = end.failed;
    out.failure = end.failure;
    out.statement = end.statement;
    return out;
  }
  out.outcome = inserted ? CardStore::kStored : CardStore::kAlreadyStored;
  return out;
}

}  // namespace tervolin
