// The viewer's HTTP server (GNU libmicrohttpd) and `tervolin serve`'s job.
#ifndef TERVOLIN_APPS_SERVE_SERVER_H_
#define TERVOLIN_APPS_SERVE_SERVER_H_

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "serve/well_status.h"
#include "tervolin/status.h"

namespace tervolin::serve {

class Viewer;

// What the server puts up with from a client.
struct ServerLimits {
  int workers = 0;  // threads answering requests; 0: twice the cores, at least 8
  // A request line and headers together (beyond: 431, or 414 for the
  // line), and how many header lines.
  size_t header_bytes = 16 * 1024;
  int header_count = 64;
  size_t target_bytes = 8192;  // the request target (beyond: 414)
  // A connection that sends or takes nothing for this long is closed,
  // whether it is half way through its headers or idle between requests.
  // Waiting connections hold no worker, only their buffer.
  int idle_seconds = 10;
  int connections = 1000;  // open at once; more wait in the listen queue
  int backlog = 512;
  // Open at once from one address (a browser opens about six), so that
  // one client cannot take the others' places.
  int per_address = 64;
  // A request head (line and headers) must be in this long after the
  // connect or the last answer, however slowly it trickles in; once the
  // connections near their cap, idle keep-alive connections are closed
  // first, then heads that took longer than crowded_head_ms.
  int head_seconds = 10;
  int crowded_head_ms = 1000;
};

// An HTTP server answering GET and HEAD with a Viewer; every other method
// gets a 405 at once (the viewer is read-only), and a request a proxy
// could read otherwise (two Host or Content-Length headers, a transfer
// coding other than chunked) a 400 at once. One event loop reads
// requests and writes answers; a pool of workers makes the answers. One log
// line per request.
class HttpServer {
 public:
  HttpServer(Viewer& viewer, std::ostream& log, ServerLimits limits = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Only requests whose Host names loopback, the bound address or one of
  // these are answered (421) when bound to loopback or when this is not
  // empty. Call before Bind.
  void AllowHosts(const std::vector<std::string>& names);

  // Binds and starts taking connections; port 0 picks a free one. Returns
  // the port bound.
  Result<int> Bind(const std::string& address, int port);
  // Serves until Stop (from any thread), then closes every connection.
  void Listen();
  void Stop();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

struct ServeOptions {
  int port = 8080;
  std::string bind = "127.0.0.1";
  std::vector<std::string> allow_hosts;  // --allow-host
  std::filesystem::path web_folder;      // empty: DefaultWebFolder()
  // The wells page's statuses and banner (a request may ask for others).
  int window_cards = StatusSettings{}.window_cards;
  int window_h = static_cast<int>(StatusSettings{}.window_s / 3600);
  int silence_h = static_cast<int>(StatusSettings{}.silence_s / 3600);
  int stale_h = static_cast<int>(StatusSettings{}.stale_field_s / 3600);
  // The wells page may be this far behind the field while a newer one is made.
  int answer_age_ms = 2000;
};

// Serves the current directory's field until SIGINT or SIGTERM: prints
// its URL on out, the request log and problems on err. Any bind address
// but a loopback one brings a warning (there is no login). Returns the
// exit code: 0 after a clean stop, 1 when it could not start.
int RunServe(const ServeOptions& options, std::ostream& out, std::ostream& err);

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_SERVER_H_
