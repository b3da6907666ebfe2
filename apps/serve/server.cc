// HttpServer and RunServe. SIGINT and SIGTERM are blocked in every thread
// of the server and taken by one waiting thread, which stops the server:
// the listening loop then returns and everything unwinds normally.
#include "serve/server.h"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>

#include "serve/field_reader.h"
#include "serve/request_values.h"
#include "serve/static_files.h"
#include "serve/viewer.h"

namespace tervolin::serve {
namespace {

// Every path, newlines included ('.' would stop at one): the Viewer
// routes and checks everything itself.
constexpr char kAnyPath[] = R"([\s\S]*)";

// When the request on this thread began; zero when no handler ran.
thread_local std::chrono::steady_clock::time_point t_started;

// A request target as logged: control characters and blanks escaped, at
// most 200 bytes, so a line stays one line.
std::string Printable(const std::string& target) {
  std::string out;
  for (char ch : target.substr(0, 200)) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7F) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

bool IsLoopback(const std::string& address) {
  return address == "localhost" || address == "::1" || address.rfind("127.", 0) == 0;
}

}  // namespace

HttpServer::HttpServer(Viewer& viewer, std::ostream& log)
    : server_(std::make_unique<httplib::Server>()) {
  auto log_mutex = std::make_shared<std::mutex>();
  server_->set_payload_max_length(64 * 1024);  // no route takes a body
  server_->set_read_timeout(10, 0);
  server_->set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
    t_started = std::chrono::steady_clock::now();
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server_->Get(kAnyPath, [&viewer](const httplib::Request& req, httplib::Response& res) {
    Reply reply = viewer.Get(req.target);
    res.status = reply.status;
    res.set_header("Cache-Control", reply.cache ? "max-age=300" : "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(std::move(reply.body), reply.content_type.c_str());
  });
  const auto refuse = [](const httplib::Request&, httplib::Response& res) {
    res.status = 405;
    res.set_header("Allow", "GET, HEAD");
    res.set_content("the viewer is read-only\n", "text/plain; charset=utf-8");
  };
  server_->Post(kAnyPath, refuse);
  server_->Put(kAnyPath, refuse);
  server_->Patch(kAnyPath, refuse);
  server_->Delete(kAnyPath, refuse);
  server_->Options(kAnyPath, refuse);
  server_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) {
      res.set_content("HTTP " + std::to_string(res.status) + "\n", "text/plain; charset=utf-8");
    }
  });
  server_->set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content("internal error\n", "text/plain; charset=utf-8");
      });
  server_->set_logger([&log, log_mutex](const httplib::Request& req, const httplib::Response& res) {
    std::string ms = "-";
    if (t_started != std::chrono::steady_clock::time_point{}) {
      const auto took = std::chrono::steady_clock::now() - t_started;
      char text[32];
      std::snprintf(text, sizeof text, "%.1f",
                    std::chrono::duration<double, std::milli>(took).count());
      ms = text;
      t_started = {};
    }
    std::lock_guard lock(*log_mutex);
    log << UtcNow("%Y-%m-%dT%H:%M:%SZ") << ' ' << req.remote_addr << ' ' << req.method << ' '
        << Printable(req.target) << ' ' << res.status << ' ' << res.body.size() << " B " << ms
        << " ms" << std::endl;
  });
}

HttpServer::~HttpServer() = default;

Result<int> HttpServer::Bind(const std::string& address, int port) {
  const int bound = port == 0 ? server_->bind_to_any_port(address)
                              : (server_->bind_to_port(address, port) ? port : -1);
  if (bound <= 0) {
    return Status::Io("cannot listen on " + address + ":" + std::to_string(port));
  }
  return bound;
}

void HttpServer::Listen() { server_->listen_after_bind(); }

void HttpServer::Stop() { server_->stop(); }

int RunServe(const ServeOptions& options, std::ostream& out, std::ostream& err) {
  if (options.port < 0 || options.port > 65535) {
    err << "tervolin: error: the port must be 0..65535\n";
    return 1;
  }
  const std::filesystem::path folder =
      options.web_folder.empty() ? DefaultWebFolder() : options.web_folder;
  Result<StaticFiles> files = StaticFiles::Load(folder);
  if (!files.ok()) {
    err << "tervolin: error: " << files.status().message() << "\n";
    return 1;
  }
  if (!IsLoopback(options.bind)) {
    err << "tervolin: warning: serving on " << options.bind
        << ": the viewer has no login; anyone who can reach this address sees the field\n";
  }

  // Blocked before any server thread starts, so all of them inherit it.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &stop_signals, &previous);

  int code = 0;
  {
    FieldReader reader;
    Viewer viewer(reader, std::move(*files));
    HttpServer server(viewer, err);
    Result<int> port = server.Bind(options.bind, options.port);
    if (!port.ok()) {
      err << "tervolin: error: " << port.status().message() << "\n";
      code = 1;
    } else {
      const bool v6 = options.bind.find(':') != std::string::npos;
      out << "Serving the field on http://" << (v6 ? "[" : "") << options.bind << (v6 ? "]" : "")
          << ":" << *port << "/  (Ctrl-C stops)" << std::endl;
      std::atomic<bool> done{false};
      std::thread waiter([&] {
        const timespec tick{0, 200 * 1000 * 1000};
        while (!done) {
          if (sigtimedwait(&stop_signals, nullptr, &tick) > 0) {
            server.Stop();
            return;
          }
        }
      });
      server.Listen();
      done = true;
      waiter.join();
      out << "Stopped." << std::endl;
    }
  }
  // A second stop signal (Ctrl-C pressed twice, or sent to the process
  // and its group) may be pending: it was meant for this server, not for
  // the caller once the mask is restored.
  const timespec now{0, 0};
  while (sigtimedwait(&stop_signals, nullptr, &now) > 0) {
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return code;
}

}  // namespace tervolin::serve
