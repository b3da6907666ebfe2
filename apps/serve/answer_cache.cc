// FieldStamp and AnswerCache.
#include "serve/answer_cache.h"

#include <filesystem>
#include <system_error>

#include "field/folder_settings.h"
#include "serve/compression.h"

namespace tervolin::serve {
namespace {

// Only the keys the viewer asks with (a few settings each) are kept; more
// than this and the oldest ones go.
constexpr size_t kMaxKept = 32;

std::string FileStamp(const char* path) {
  std::error_code error;
  const auto time = std::filesystem::last_write_time(path, error);
  if (error) return "-";
  const uintmax_t size = std::filesystem::file_size(path, error);
  return std::to_string(time.time_since_epoch().count()) + "/" +
         std::to_string(error ? 0 : size);
}

}  // namespace

Result<std::string> FieldStamp::Read() {
  std::lock_guard lock(mu_);
  if (!db_) {
    Result<std::unique_ptr<Database>> opened = app::OpenFolderDatabase();
    if (!opened.ok()) return Status::Database(opened.status().message());
    db_ = std::move(*opened);
  }
  Result<QueryResult> version = db_->Query(
      // A standby has no write position of its own: its replay position.
      db_->postgres() ? "SELECT COALESCE(pg_last_wal_replay_lsn(), pg_current_wal_lsn())::text"
                      : "PRAGMA data_version");
  if (!version.ok() || version->rows.empty() || version->rows[0].empty() ||
      !version->rows[0][0]) {
    db_.reset();  // opened again on the next request
    return version.ok() ? Status::Database("no data version") : version.status();
  }
  return *version->rows[0][0] + "|" + FileStamp("GT.cfg");
}

Reply AnswerCache::Get(const std::string& key, const std::string& stamp,
                       const std::string& minute, const std::function<Reply()>& make) {
  {
    std::lock_guard lock(mu_);
    const auto found = kept_.find(key);
    if (found != kept_.end() && found->second.stamp == stamp && found->second.minute == minute) {
      return *found->second.reply;
    }
  }
  Reply reply = make();
  if (reply.status != 200) return reply;
  if (!reply.gzipped && reply.body.size() >= kGzipFrom && Compressible(reply.content_type)) {
    if (std::optional<std::string> z = Gzip(reply.body, kPageGzipLevel)) {
      reply.gzipped = std::make_shared<const std::string>(std::move(*z));
    }
  }
  std::lock_guard lock(mu_);
  // Answers made under another stamp or minute are of no more use.
  for (auto it = kept_.begin(); it != kept_.end();) {
    it = it->second.stamp != stamp || it->second.minute != minute ? kept_.erase(it) : std::next(it);
  }
  if (kept_.size() >= kMaxKept) kept_.erase(kept_.begin());
  kept_[key] = {stamp, minute, std::make_shared<const Reply>(reply)};
  return reply;
}

}  // namespace tervolin::serve
