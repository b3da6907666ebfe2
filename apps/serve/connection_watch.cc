// ConnectionWatch: deadlines and room for the viewer's connections.
#include "serve/connection_watch.h"

#include <sys/socket.h>

#include <algorithm>
#include <vector>

namespace tervolin::serve {

ConnectionWatch::ConnectionWatch(Limits limits) : limits_(limits) {
  thread_ = std::thread([this] {
    std::unique_lock lock(mu_);
    while (!done_) {
      wake_.wait_for(lock, std::chrono::milliseconds(100));
      Reap(std::chrono::steady_clock::now());
    }
  });
}

ConnectionWatch::~ConnectionWatch() {
  {
    std::lock_guard lock(mu_);
    done_ = true;
  }
  wake_.notify_all();
  thread_.join();
  for (Connection* c : open_) delete c;
}

void* ConnectionWatch::Opened(int fd) {
  auto* c = new Connection;
  c->fd = fd;
  c->since = std::chrono::steady_clock::now();
  std::lock_guard lock(mu_);
  open_.insert(c);
  // At once: a crowd that arrives between two rounds must not fill the cap.
  if (open_.size() - shut_ >= limits_.crowded) Reap(c->since);
  return c;
}

void ConnectionWatch::HeadIn(void* token) {
  std::lock_guard lock(mu_);
  static_cast<Connection*>(token)->answering = true;
}

void ConnectionWatch::Answered(void* token) {
  std::lock_guard lock(mu_);
  auto* c = static_cast<Connection*>(token);
  c->answering = false;
  c->served = true;
  c->since = std::chrono::steady_clock::now();
}

void ConnectionWatch::Closed(void* token) {
  auto* c = static_cast<Connection*>(token);
  std::lock_guard lock(mu_);
  if (open_.erase(c) != 0 && c->shut) --shut_;
  delete c;
}

ConnectionWatch::Counts ConnectionWatch::counts() const {
  std::lock_guard lock(mu_);
  return counts_;
}

void ConnectionWatch::Shut(Connection* c, size_t* counter) {
  // The server still owns the socket (Closed has not come): shutting it
  // down makes its next read end, and the server closes it as usual.
  ::shutdown(c->fd, SHUT_RDWR);
  c->shut = true;
  ++shut_;
  ++*counter;
}

void ConnectionWatch::Reap(std::chrono::steady_clock::time_point now) {
  std::vector<Connection*> waiting;
  for (Connection* c : open_) {
    if (c->shut || c->answering) continue;
    if (now - c->since > limits_.head_deadline) {
      Shut(c, &counts_.late);
    } else {
      waiting.push_back(c);
    }
  }
  size_t live = open_.size() - shut_;
  if (live < limits_.crowded) return;
  // Near the cap: idle keep-alive connections first, oldest first; then
  // heads past the shorter deadline, slowest first. Down to 90% of crowded.
  std::sort(waiting.begin(), waiting.end(), [](const Connection* a, const Connection* b) {
    if (a->served != b->served) return a->served;
    return a->since < b->since;
  });
  const size_t target = limits_.crowded - limits_.crowded / 10;
  for (Connection* c : waiting) {
    if (live <= target) break;
    if (!c->served && now - c->since <= limits_.crowded_deadline) continue;
    Shut(c, &counts_.room);
    --live;
  }
}

}  // namespace tervolin::serve
