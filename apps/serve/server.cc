// HttpServer on libmicrohttpd. Its event loop (one thread, epoll) reads
// every connection's request line and headers into a bounded buffer, so a
// client that sends slowly, sends too much or sits idle between requests
// costs a buffer, never a worker. A request read whole is checked here
// (header count, target length, Host, method), then the connection is
// suspended while the AnswerPool makes the reply, and resumed to send it.
#include "serve/server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <strings.h>

#include <cstdarg>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "serve/answer_pool.h"
#include "serve/compression.h"
#include "serve/connection_watch.h"
#include "serve/host_check.h"
#include "serve/request_values.h"
#include "serve/viewer.h"

namespace tervolin::serve {
namespace {

// Scripts, styles and pictures from the viewer itself only; the pages
// carry their data in script elements of type application/json, which
// run nothing.
constexpr char kContentSecurityPolicy[] =
    "default-src 'self'; img-src 'self' data:; object-src 'none'; base-uri 'none'; "
    "frame-ancestors 'none'; form-action 'self'";

// The most of a GET's body read (and dropped) rather than refused.
constexpr unsigned long long kMaxBody = 64 * 1024;

// One request, from its request line (URI log callback) to its end.
struct Request {
  std::string target;  // as sent, path and query
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  bool checked = false;
  bool asked = false;
  std::shared_ptr<const Reply> reply;  // set while the connection is suspended
};

// A request target as logged: control characters and blanks escaped, at
// most 200 bytes, so a line stays one line.
std::string Printable(const std::string& target) {
  std::string out;
  for (char ch : target.substr(0, 200)) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7F) {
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

std::string RemoteAddress(MHD_Connection* c) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (info == nullptr || info->client_addr == nullptr) return "-";
  char text[INET6_ADDRSTRLEN] = "-";
  const sockaddr* a = info->client_addr;
  if (a->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, text, sizeof text);
  } else if (a->sa_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr, text, sizeof text);
  }
  return text;
}

// How many headers of a name a request has (names are case-blind).
int HeaderCount(MHD_Connection* c, const char* name) {
  struct Count {
    const char* name;
    int n = 0;
  } count{name};
  MHD_get_connection_values(
      c, MHD_HEADER_KIND,
      [](void* cls, MHD_ValueKind, const char* key, const char*) -> MHD_Result {
        auto* k = static_cast<Count*>(cls);
        if (strcasecmp(key, k->name) == 0) ++k->n;
        return MHD_YES;
      },
      &count);
  return count.n;
}

// The request's ConnectionWatch token.
void* WatchToken(MHD_Connection* c) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  return info != nullptr ? info->socket_context : nullptr;
}

// Whether a header value names the etag (If-None-Match may list several).
bool Matches(const char* if_none_match, const std::string& etag) {
  if (if_none_match == nullptr || etag.empty()) return false;
  const std::string_view list(if_none_match);
  return list == "*" || list.find(etag) != std::string_view::npos;
}

}  // namespace

struct HttpServer::Impl {
  Impl(Viewer& v, std::ostream& l, ServerLimits lim) : viewer(v), log(l), limits(lim) {}

  Viewer& viewer;
  std::ostream& log;
  ServerLimits limits;
  std::vector<std::string> allowed_hosts;
  std::unique_ptr<HostCheck> hosts;
  std::unique_ptr<AnswerPool> pool;
  std::unique_ptr<ConnectionWatch> watch;
  MHD_Daemon* daemon = nullptr;
  std::atomic<bool> stopping{false};
  std::mutex mu;  // the log and the stop
  std::condition_variable stop_asked;
  bool stop = false;

  std::shared_ptr<const Reply> Answer(const std::string& target) {
    std::shared_ptr<const Reply> shared = viewer.Answer(target);
    if (shared->gzipped || shared->body.size() < kGzipFrom || !Compressible(shared->content_type)) {
      return shared;
    }
    Reply reply = *shared;
    if (std::optional<std::string> z = Gzip(reply.body, kPageGzipLevel)) {
      reply.gzipped = std::make_shared<const std::string>(std::move(*z));
    }
    return std::make_shared<const Reply>(std::move(reply));
  }

  MHD_Result Send(MHD_Connection* c, const char* method, Request& r, const Reply& reply,
                  bool close) {
    const bool not_modified =
        reply.status == 200 &&
        Matches(MHD_lookup_connection_value(c, MHD_HEADER_KIND, "If-None-Match"), reply.etag);
    const char* accept = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Accept-Encoding");
    const bool gzip = reply.gzipped && !not_modified && accept != nullptr && AcceptsGzip(accept);
    const std::string& body = not_modified ? std::string() : gzip ? *reply.gzipped : reply.body;
    MHD_Response* response = MHD_create_response_from_buffer(
        body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
    if (response == nullptr) return MHD_NO;
    MHD_add_response_header(response, "Content-Type", reply.content_type.c_str());
    MHD_add_response_header(response, "Cache-Control",
                            reply.immutable ? "public, max-age=31536000, immutable"
                            : reply.cache   ? "no-cache"
                                            : "no-store");
    if (!reply.etag.empty()) MHD_add_response_header(response, "ETag", reply.etag.c_str());
    if (reply.gzipped) MHD_add_response_header(response, "Vary", "Accept-Encoding");
    if (gzip) MHD_add_response_header(response, "Content-Encoding", "gzip");
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    MHD_add_response_header(response, "Content-Security-Policy", kContentSecurityPolicy);
    MHD_add_response_header(response, "Referrer-Policy", "same-origin");
    if (reply.status == 405) MHD_add_response_header(response, "Allow", "GET, HEAD");
    if (reply.status == 503) MHD_add_response_header(response, "Retry-After", "5");
    if (close) MHD_add_response_header(response, "Connection", "close");
    const int status = not_modified ? 304 : reply.status;
    const MHD_Result queued = MHD_queue_response(c, static_cast<unsigned>(status), response);
    MHD_destroy_response(response);

    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - r.started)
            .count();
    char took[32];
    std::snprintf(took, sizeof took, "%.1f", ms);
    std::lock_guard lock(mu);
    log << UtcNow("%Y-%m-%dT%H:%M:%SZ") << ' ' << RemoteAddress(c) << ' ' << method << ' '
        << Printable(r.target) << ' ' << status << ' ' << body.size() << " B " << took << " ms"
        << std::endl;
    return queued;
  }

  // What a request read whole gets before any worker sees it, if anything.
  std::optional<Reply> Refusal(MHD_Connection* c, const char* method, const Request& r) {
    const int headers = MHD_get_connection_values(c, MHD_HEADER_KIND, nullptr, nullptr);
    if (headers > limits.header_count) return TextReply(431, "too many header lines");
    if (r.target.size() > limits.target_bytes) return TextReply(414, "the address is too long");
    // What a proxy in front could read otherwise than this server does
    // (request smuggling): refused whole, the connection closed.
    if (HeaderCount(c, "Host") > 1) return TextReply(400, "more than one Host header");
    const int lengths = HeaderCount(c, "Content-Length");
    if (lengths > 1) return TextReply(400, "more than one Content-Length header");
    if (const char* coding = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Transfer-Encoding")) {
      if (HeaderCount(c, "Transfer-Encoding") > 1 || strcasecmp(coding, "chunked") != 0) {
        return TextReply(400, "a transfer coding other than chunked");
      }
      if (lengths > 0) return TextReply(400, "both Transfer-Encoding and Content-Length");
    }
    if (!hosts->Allows(MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Host"))) {
      return TextReply(421, "this server answers to its own address only (see --allow-host)");
    }
    const std::string_view m(method);
    if (m != "GET" && m != "HEAD") return TextReply(405, "the viewer is read-only");
    const char* length = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Content-Length");
    if (length != nullptr && std::strtoull(length, nullptr, 10) > kMaxBody) {
      return TextReply(413, "no page takes a body");
    }
    if (stopping) return TextReply(503, "the viewer is stopping");
    return std::nullopt;
  }

  // Called when the headers are in (the first time), for each piece of a
  // body, once the body is in, and again after a resume.
  MHD_Result Handle(MHD_Connection* c, const char* method, size_t* upload_size, void** context) {
    auto* r = static_cast<Request*>(*context);
    if (r == nullptr) return MHD_NO;
    if (*upload_size != 0) {
      *upload_size = 0;  // a body: no route takes one, read and dropped
      return MHD_YES;
    }
    if (r->reply) return Send(c, method, *r, *r->reply, false);
    if (!r->checked) {
      r->checked = true;
      if (void* token = WatchToken(c)) watch->HeadIn(token);
      if (std::optional<Reply> refusal = Refusal(c, method, *r)) {
        // Answered now, without waiting for a body: the connection closes
        // after it.
        r->reply = std::make_shared<const Reply>(std::move(*refusal));
        return Send(c, method, *r, *r->reply, true);
      }
      // An answer queued this early would close the connection; the
      // next call comes at once for a request without a body.
      return MHD_YES;
    }
    if (!r->asked) {
      r->asked = true;
      MHD_suspend_connection(c);
      pool->Ask(r->target, [c, r](std::shared_ptr<const Reply> reply) {
        r->reply = std::move(reply);
        MHD_resume_connection(c);
      });
    }
    return MHD_YES;
  }

  void LibraryMessage(const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mu);
    if (now - message_second > std::chrono::seconds(1)) {
      if (messages_dropped > 0) {
        log << UtcNow("%Y-%m-%dT%H:%M:%SZ") << " - server: " << messages_dropped
            << " more messages left out" << std::endl;
      }
      message_second = now;
      messages_this_second = 0;
      messages_dropped = 0;
    }
    if (++messages_this_second > 10) {
      ++messages_dropped;
      return;
    }
    log << UtcNow("%Y-%m-%dT%H:%M:%SZ") << " - server: " << line << std::endl;
  }
  std::chrono::steady_clock::time_point message_second;  // under mu
  int messages_this_second = 0;
  int messages_dropped = 0;

  void Shutdown() {
    if (daemon == nullptr) return;
    stopping = true;
    MHD_quiesce_daemon(daemon);  // no new connections
    pool->Close();               // queued requests get a 503, running ones finish
    MHD_stop_daemon(daemon);     // every connection closes
    daemon = nullptr;
  }
};

namespace {

void* OnRequestLine(void*, const char* uri, MHD_Connection*) {
  auto* r = new Request;
  r->target = uri;
  // The viewer reads the query from the target as sent (ParseQuery, within
  // target_bytes); libmicrohttpd's own parse of it, which follows this
  // call, would put every parameter into the connection's small pool and,
  // past it, leave the client without an answer until the idle close. The
  // request line is the connection's own writable buffer: its query is
  // emptied for that parse.
  if (const char* mark = std::strchr(uri, '?'); mark != nullptr && mark[1] != '\0') {
    const_cast<char*>(mark)[1] = '\0';
  }
  return r;
}

void OnCompleted(void* cls, MHD_Connection* c, void** context, MHD_RequestTerminationCode) {
  delete static_cast<Request*>(*context);
  *context = nullptr;
  if (void* token = WatchToken(c)) static_cast<HttpServer::Impl*>(cls)->watch->Answered(token);
}

void OnConnection(void* cls, MHD_Connection* c, void** socket_context,
                  MHD_ConnectionNotificationCode code) {
  ConnectionWatch& watch = *static_cast<HttpServer::Impl*>(cls)->watch;
  if (code == MHD_CONNECTION_NOTIFY_STARTED) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
    *socket_context = info != nullptr ? watch.Opened(info->connect_fd) : nullptr;
  } else if (*socket_context != nullptr) {
    watch.Closed(*socket_context);
    *socket_context = nullptr;
  }
}

// What libmicrohttpd says about a client (a connection refused at the
// cap, a request it could not parse) goes to the request log, at most ten
// lines a second.
void OnLibraryMessage(void* cls, const char* format, va_list args) {
  static_cast<HttpServer::Impl*>(cls)->LibraryMessage(format, args);
}

MHD_Result OnHeaders(void* cls, MHD_Connection* c, const char*, const char* method, const char*,
                     const char*, size_t* upload_size, void** context) {
  return static_cast<HttpServer::Impl*>(cls)->Handle(c, method, upload_size, context);
}

// The Viewer decodes paths itself, from the target as sent.
size_t KeepEscapes(void*, MHD_Connection*, char* s) { return std::strlen(s); }

}  // namespace

HttpServer::HttpServer(Viewer& viewer, std::ostream& log, ServerLimits limits)
    : impl_(std::make_unique<Impl>(viewer, log, limits)) {}

HttpServer::~HttpServer() { impl_->Shutdown(); }

void HttpServer::AllowHosts(const std::vector<std::string>& names) { impl_->allowed_hosts = names; }

Result<int> HttpServer::Bind(const std::string& address, int port) {
  if (impl_->daemon != nullptr) return Status::InvalidArgument("the server is already bound");
  if (address.empty()) return Status::InvalidArgument("the address to listen on is empty");
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | AI_PASSIVE;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (getaddrinfo(address.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr) {
    return Status::InvalidArgument("cannot listen on " + address + ": not an address of this host");
  }
  const bool v6 = found->ai_family == AF_INET6;
  sockaddr_storage where{};
  std::memcpy(&where, found->ai_addr, std::min<size_t>(found->ai_addrlen, sizeof where));
  freeaddrinfo(found);

  Impl& s = *impl_;
  s.hosts = std::make_unique<HostCheck>(address, s.allowed_hosts);
  const int workers = s.limits.workers > 0
                          ? s.limits.workers
                          : std::max(8, 2 * static_cast<int>(std::thread::hardware_concurrency()));
  s.pool = std::make_unique<AnswerPool>(workers,
                                        [&s](const std::string& target) { return s.Answer(target); });
  ConnectionWatch::Limits watched;
  watched.head_deadline = std::chrono::seconds(s.limits.head_seconds);
  watched.crowded_deadline = std::chrono::milliseconds(s.limits.crowded_head_ms);
  watched.cap = static_cast<size_t>(s.limits.connections);
  watched.crowded = watched.cap - watched.cap / 10;
  s.watch = std::make_unique<ConnectionWatch>(watched);
  unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_SUSPEND_RESUME | MHD_USE_ERROR_LOG;
  if (v6) flags |= MHD_USE_IPv6;
  s.daemon = MHD_start_daemon(
      flags, static_cast<uint16_t>(port), nullptr, nullptr, &OnHeaders, &s,
      MHD_OPTION_EXTERNAL_LOGGER, &OnLibraryMessage, &s,  // first: the others' messages too
      MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&where),
      MHD_OPTION_LISTENING_ADDRESS_REUSE, 1u,
      MHD_OPTION_STRICT_FOR_CLIENT, 1,
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, s.limits.header_bytes,
      MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(s.limits.idle_seconds),
      MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(s.limits.connections),
      MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<unsigned>(s.limits.per_address),
      MHD_OPTION_NOTIFY_CONNECTION, &OnConnection, &s,
      MHD_OPTION_LISTEN_BACKLOG_SIZE, static_cast<unsigned>(s.limits.backlog),
      MHD_OPTION_URI_LOG_CALLBACK, &OnRequestLine, nullptr,
      MHD_OPTION_NOTIFY_COMPLETED, &OnCompleted, &s,
      MHD_OPTION_UNESCAPE_CALLBACK, &KeepEscapes, nullptr,
      MHD_OPTION_END);
  if (s.daemon == nullptr) {
    s.pool.reset();
    s.watch.reset();
    return Status::Io("cannot listen on " + address + ":" + std::to_string(port));
  }
  const MHD_DaemonInfo* info = MHD_get_daemon_info(s.daemon, MHD_DAEMON_INFO_BIND_PORT);
  return info != nullptr && info->port != 0 ? static_cast<int>(info->port) : port;
}

void HttpServer::Listen() {
  {
    std::unique_lock lock(impl_->mu);
    impl_->stop_asked.wait(lock, [this] { return impl_->stop; });
  }
  impl_->Shutdown();
}

void HttpServer::Stop() {
  std::lock_guard lock(impl_->mu);
  impl_->stop = true;
  impl_->stop_asked.notify_all();
}

}  // namespace tervolin::serve
