// FieldStamp and AnswerCache.
#include "serve/answer_cache.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "field/folder_settings.h"
#include "serve/compression.h"

namespace tervolin::serve {
namespace {

// Only the keys the viewer asks with (a few settings each) are kept; more
// than this and the one asked longest ago goes.
constexpr size_t kMaxKept = 32;
// A key no one asked for this long is no longer made anew as the field
// changes (the next request for it waits for its answer), and after
// kForgetAfter it goes: someone trying other settings does not make every
// change cost an answer for each of them.
constexpr auto kRefreshFor = std::chrono::minutes(2);
constexpr auto kForgetAfter = std::chrono::minutes(10);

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
  MutexLock lock(&mu_);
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

AnswerCache::AnswerCache(StampFunction stamp, std::chrono::milliseconds max_age,
                         std::optional<std::chrono::milliseconds> poll)
    : stamp_(std::move(stamp)),
      max_age_(std::max(max_age, std::chrono::milliseconds(0))),
      poll_(poll ? Clock::duration(*poll)
                 : std::clamp<Clock::duration>(max_age_ / 4, std::chrono::milliseconds(20),
                                               std::chrono::milliseconds(500))) {
  rebuilder_ = std::thread([this] { Rebuild(); });
}

AnswerCache::~AnswerCache() {
  {
    MutexLock lock(&mu_);
    stop_ = true;
  }
  wake_.notify_all();
  rebuilder_.join();
}

std::shared_ptr<const Reply> AnswerCache::Get(const std::string& key, Make make) {
  const Clock::time_point asked = Clock::now();
  MutexLock lock(&mu_);
  Kept& k = kept_[key];
  k.asked = asked;
  k.make = std::move(make);
  // Known current no longer than max_age before the request came.
  auto young = [&] { return k.reply && asked - k.current_at <= max_age_; };
  if (young()) return k.reply;
  ++k.waiting;
  wanted_ = true;
  wake_.notify_one();
  // Runs with mu_ held, inside the wait.
  lock.Wait(done_, [&]() TERVOLIN_NO_THREAD_SAFETY_ANALYSIS {
    return stop_ || young() || (k.unkept && k.unkept_at >= asked);
  });
  --k.waiting;
  if (young()) return k.reply;
  if (k.unkept && k.unkept_at >= asked) return k.unkept;
  return std::make_shared<const Reply>(TextReply(503, "the viewer is stopping"));
}

void AnswerCache::Rebuild() {
  MutexLock lock(&mu_);
  while (!stop_) {
    // Runs with mu_ held, inside the wait.
    lock.WaitFor(wake_, poll_, [this]() TERVOLIN_NO_THREAD_SAFETY_ANALYSIS {
      return stop_ || wanted_;
    });
    if (stop_) break;
    wanted_ = false;
    if (kept_.empty()) continue;
    lock.Unlock();
    // The field is as the answers made from here on show it, or newer.
    const Clock::time_point now = Clock::now();
    Result<std::string> stamp = Status::Internal("the field's stamp could not be read");
    try {
      stamp = stamp_();
    } catch (const std::exception&) {
      // As a stamp that cannot be read: answers are made, not kept.
    }
    lock.Lock();
    while (kept_.size() > kMaxKept) {
      auto oldest = kept_.end();
      for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        if (it->second.waiting == 0 &&
            (oldest == kept_.end() || it->second.asked < oldest->second.asked)) {
          oldest = it;
        }
      }
      if (oldest == kept_.end()) break;
      kept_.erase(oldest);
    }
    std::vector<std::pair<std::string, Clock::time_point>> asked;
    for (auto it = kept_.begin(); it != kept_.end();) {
      const Kept& k = it->second;
      if (k.waiting == 0 && now - k.asked > kForgetAfter) {
        it = kept_.erase(it);
        continue;
      }
      // Without a stamp, only what a request waits for is made.
      if (k.waiting > 0 || (stamp.ok() && now - k.asked <= kRefreshFor)) {
        // Those waited for first, then the last asked.
        asked.emplace_back(it->first, k.waiting > 0 ? Clock::time_point::max() : k.asked);
      }
      ++it;
    }
    std::sort(asked.begin(), asked.end(),
              [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<std::string> keys;
    keys.reserve(asked.size());
    for (auto& [key, when] : asked) keys.push_back(std::move(key));
    for (const std::string& key : keys) {
      if (stop_) break;
      const auto it = kept_.find(key);  // only this thread erases
      if (it == kept_.end()) continue;
      Kept& k = it->second;
      if (stamp.ok() && k.reply && k.stamp == *stamp) {
        k.current_at = now;
        done_.notify_all();
        continue;
      }
      const Make make = k.make;
      lock.Unlock();
      Reply reply;
      try {
        reply = make(stamp.ok() ? *stamp : std::string());
      } catch (const std::exception&) {
        reply = TextReply(500, "internal error");
      }
      if (reply.status == 200 && !reply.gzipped && reply.body.size() >= kGzipFrom &&
          Compressible(reply.content_type)) {
        if (std::optional<std::string> z = Gzip(reply.body, kPageGzipLevel)) {
          reply.gzipped = std::make_shared<const std::string>(std::move(*z));
        }
      }
      auto made = std::make_shared<const Reply>(std::move(reply));
      lock.Lock();
      if (stamp.ok() && made->status == 200) {
        k.reply = std::move(made);
        k.stamp = *stamp;
        k.current_at = now;
        k.unkept.reset();
      } else {
        k.unkept = std::move(made);
        k.unkept_at = now;
      }
      done_.notify_all();
    }
  }
  done_.notify_all();
}

}  // namespace tervolin::serve
