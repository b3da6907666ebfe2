// RunServe. SIGINT and SIGTERM are blocked in every thread of the server
// and taken by one waiting thread, which stops the server: the listening
// call then closes every connection and returns, and everything unwinds
// normally.
#include <malloc.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "serve/field_reader.h"
#include "serve/host_check.h"
#include "serve/server.h"
#include "serve/static_files.h"
#include "serve/viewer.h"

namespace tervolin::serve {

int RunServe(const ServeOptions& options, std::ostream& out, std::ostream& err) {
  if (options.port < 0 || options.port > 65535) {
    err << "tervolin: error: the port must be 0..65535\n";
    return 1;
  }
  if (options.bind.empty()) {
    err << "tervolin: error: --bind needs an address (127.0.0.1 for this machine only, 0.0.0.0 "
           "for every interface)\n";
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

  // glibc gives every thread that allocates at once an arena of its own
  // and keeps what each one held: with a worker per core each holding a
  // wells page of a big field, the viewer's memory grew by hundreds of MB
  // per change of the field. Two arenas keep it flat; the answers are made
  // on one thread anyway.
  mallopt(M_ARENA_MAX, 2);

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
    StatusSettings settings;
    settings.window_cards = options.window_cards;
    settings.window_s = int64_t{options.window_h} * 3600;
    settings.silence_s = int64_t{options.silence_h} * 3600;
    settings.stale_field_s = int64_t{options.stale_h} * 3600;
    Viewer viewer(reader, std::move(*files), settings,
                  std::chrono::milliseconds(options.answer_age_ms));
    HttpServer server(viewer, err);
    server.AllowHosts(options.allow_hosts);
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
