// ConnectionWatch: the viewer's open connections, so that none holds a
// place for long without a request: a request head must be in within its
// deadline, and when the connections near their cap the idle keep-alive
// ones go first, then the heads that are taking longest.
#ifndef TERVOLIN_APPS_SERVE_CONNECTION_WATCH_H_
#define TERVOLIN_APPS_SERVE_CONNECTION_WATCH_H_

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace tervolin::serve {

class ConnectionWatch {
 public:
  struct Limits {
    std::chrono::milliseconds head_deadline{10000};  // from the connect or the last answer
    std::chrono::milliseconds crowded_deadline{1000};  // the same, once near the cap
    size_t cap = 1000;     // connections the server takes at once
    size_t crowded = 900;  // from here on, room is made
  };
  struct Counts {
    size_t late = 0;   // closed for a head not in by its deadline
    size_t room = 0;   // closed to make room near the cap
  };

  // Starts the thread that closes connections past their deadline.
  explicit ConnectionWatch(Limits limits);
  ~ConnectionWatch();
  ConnectionWatch(const ConnectionWatch&) = delete;
  ConnectionWatch& operator=(const ConnectionWatch&) = delete;

  // The server's event loop tells each step of a connection (fd: its
  // socket, which the server owns and closes; this only shuts it down, so
  // the server sees the client gone). Opened returns the connection's
  // token for the others; Closed must come before the server closes fd.
  void* Opened(int fd);
  void HeadIn(void* token);    // the request is read: being answered
  void Answered(void* token);  // its answer went: waiting for the next head
  void Closed(void* token);

  Counts counts() const;

 private:
  struct Connection {
    int fd = -1;
    std::chrono::steady_clock::time_point since;  // of the wait for a head
    bool answering = false;
    bool served = false;  // answered a request before: an idle keep-alive
    bool shut = false;
  };
  void Reap(std::chrono::steady_clock::time_point now);  // under mu_
  void Shut(Connection* c, size_t* counter);             // under mu_

  const Limits limits_;
  mutable std::mutex mu_;
  std::condition_variable wake_;
  bool done_ = false;
  std::unordered_set<Connection*> open_;
  size_t shut_ = 0;  // of open_, shut down and not closed yet
  Counts counts_;
  std::thread thread_;
};

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_CONNECTION_WATCH_H_
