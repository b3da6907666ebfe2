// The viewer's HTTP server (cpp-httplib) and `tervolin serve`'s job.
#ifndef TERVOLIN_APPS_SERVE_SERVER_H_
#define TERVOLIN_APPS_SERVE_SERVER_H_

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "tervolin/status.h"

namespace httplib {
class Server;
}

namespace tervolin::serve {

class Viewer;

// An HTTP server answering GET with a Viewer; every other method gets a
// 405 (the viewer is read-only). One log line per request.
class HttpServer {
 public:
  HttpServer(Viewer& viewer, std::ostream& log);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds; port 0 picks a free one. Returns the port bound.
  Result<int> Bind(const std::string& address, int port);
  // Serves until Stop (from any thread).
  void Listen();
  void Stop();

 private:
  std::unique_ptr<httplib::Server> server_;
};

struct ServeOptions {
  int port = 8080;
  std::string bind = "127.0.0.1";
  std::filesystem::path web_folder;  // empty: DefaultWebFolder()
};

// Serves the current directory's field until SIGINT or SIGTERM: prints
// its URL on out, the request log and problems on err. Any bind address
// but a loopback one brings a warning (there is no login). Returns the
// exit code: 0 after a clean stop, 1 when it could not start.
int RunServe(const ServeOptions& options, std::ostream& out, std::ostream& err);

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_SERVER_H_
