// tervolin::Database: the public statement API, a thin boundary over the
// storage backends. Allocation failures end as errors, never exceptions.
#include <memory>
#include <new>

#include "platform/gbk.h"
#include "platform/guarded.h"
#include "storage/card_reads.h"
#include "storage/db_backend.h"
#include "storage/db_error.h"
#include "storage/summary_reads.h"
#include "tervolin/database.h"

namespace tervolin {
namespace {

// Runs SQL statements and typed reads on one backend, chosen when the connection text is parsed,
// and returns failures as Status values. Execute and Query catch DbError and bad_alloc themselves,
// while the Read functions pass a lambda through the local Guarded to the storage readers. Impl
// keeps the backend together with a flag for PostgreSQL, which is handed to those readers that
// take it. Open builds both before a Database exists, so the other members use the backend without
// checking it.
Status StatusOf(const DbError& error) { return StatusOfDbError(error); }

// Runs a read behind the C++ API's exception boundary.
template <typename F>
auto Guarded(F&& read) -> decltype(read()) {
  // Qualified so that the name means the two-argument function of the enclosing namespace, not
  // this one-argument wrapper.
  return tervolin::Guarded("database read", std::forward<F>(read));
}

// Regroups the backend's rows into the public form, moving names and bytes out of the local DbRows
// instead of copying them. A DbError from Run passes through to the caller, Query, which turns it
// into a Status.
QueryResult QueryRows(DbBackend& backend, std::string_view sql,
                      const std::vector<std::string>& params) {
  DbRows rows;
  backend.Run(std::string(sql), params, &rows);
  QueryResult out;
  out.columns = std::move(rows.columns);
  out.rows.reserve(rows.rows.size());
  for (auto& row : rows.rows) {
    auto& dst = out.rows.emplace_back();
    dst.reserve(row.size());
    for (DbValue& v : row) {
      // A NULL becomes a default element and any other value, even an empty text, is built from
      // its bytes, so the two stay apart: a row of NULL and 12 gives an unset element, then "12".
      if (v.kind == DbValue::kNull) {
        dst.emplace_back();
      } else {
        dst.emplace_back(std::move(v.bytes));
      }
    }
  }
  return out;
}

}  // namespace

struct Database::Impl {
  std::unique_ptr<DbBackend> backend;
  bool postgres = false;
};

Database::Database(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Has to be defined after Impl, whose full type the unique_ptr deletes.
Database::~Database() = default;

bool Database::postgres() const { return impl_->postgres; }

Result<std::unique_ptr<Database>> Database::Open(std::string_view connection_text) {
  try {
    // Parsed before any backend is opened, so a malformed text is answered as an invalid argument
    // without a connection attempt.
    const std::optional<ConnectionInfo> info = ParseConnectionText(connection_text);
    if (!info) return Status::InvalidArgument("the connection text is not valid");
    auto impl = std::make_unique<Impl>();
    impl->backend = OpenBackend(*info);
    // Remembered here because info does not outlive this call, and some later reads need to know
    // the provider.
    impl->postgres = info->provider == DbProvider::kPostgres;
    return std::unique_ptr<Database>(new Database(std::move(impl)));
  } catch (const DbError& error) {
    return StatusOf(error);
  } catch (const std::bad_alloc&) {
    return Status::Internal("out of memory");
  }
}

Status Database::Execute(std::string_view sql, const std::vector<std::string>& params) {
  try {
    // The null third argument asks for no rows, so whatever the statement yields is not handed
    // back; Query is the way to get rows.
    impl_->backend->Run(std::string(sql), params, nullptr);
    return Status::Ok();
  } catch (const DbError& error) {
    return StatusOf(error);
  } catch (const std::bad_alloc&) {
    return Status::Internal("out of memory");
  }
}

Result<QueryResult> Database::Query(std::string_view sql, const std::vector<std::string>& params) {
  try {
    return QueryRows(*impl_->backend, sql, params);
  } catch (const DbError& error) {
    return StatusOf(error);
  } catch (const std::bad_alloc&) {
    return Status::Internal("out of memory");
  }
}

Result<std::vector<StoredFigure>> Database::ReadCards(const CardFilter& filter) {
  // Capturing by reference works here and in the reads below because the lambda runs before
  // Guarded returns, while the arguments are still alive.
  return Guarded([&] { return ReadCardRows(*impl_->backend, filter); });
}

Result<std::vector<WellNewestCard>> Database::ReadNewestCards(const std::string& after,
                                                              size_t limit, bool pump_cards) {
  return Guarded([&] { return ReadNewestCardRows(*impl_->backend, after, limit, pump_cards); });
}

Result<std::string> Database::NewestCardTime(const std::string& until, const std::string& well) {
  return Guarded([&] { return ReadNewestCardTime(*impl_->backend, until, well); });
}

Result<std::vector<StoredFigure>> Database::ReadCardSummaries(const CardFilter& filter) {
  return Guarded([&] { return ReadCardSummaryRows(*impl_->backend, impl_->postgres, filter); });
}

Result<std::vector<WellWindow>> Database::ReadWellWindows(const WellWindowFilter& filter) {
  return Guarded([&] { return ReadWellWindowRows(*impl_->backend, impl_->postgres, filter); });
}

Result<std::map<std::string, std::vector<RecentCard>>> Database::ReadRecentCards(
    int window, const std::string& until, const std::vector<std::string>* wells) {
  return Guarded([&] { return ReadRecentCardRows(*impl_->backend, impl_->postgres, window, until, wells); });
}

Result<std::vector<CardLoadingRow>> Database::ReadNewestCardLoadings(const std::string& until) {
  return Guarded([&] { return ReadNewestCardLoadingRows(*impl_->backend, until); });
}

// The optional keeps a packet that is not there apart from a read that failed, which is the
// Result's own error.
Result<std::optional<GTDATA>> Database::ReadPacket(const std::string& well,
                                                   const std::string& test_time) {
  return Guarded([&] { return ReadPacketRow(*impl_->backend, well, test_time); });
}

// The outer Result fails for the read as a whole; each inner one carries a single card's outcome,
// so one card's error can stand beside other cards' packets.
Result<std::vector<Result<std::optional<GTDATA>>>> Database::ReadPackets(
    const std::vector<std::pair<std::string, std::string>>& cards) {
  return Guarded([&] { return ReadPacketRows(*impl_->backend, impl_->postgres, cards); });
}

Result<std::map<std::string, JingParam>> Database::ReadWellParameters() {
  return Guarded([&] { return ReadWellRows(*impl_->backend); });
}

}  // namespace tervolin
