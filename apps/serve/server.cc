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
  return r;
}

void OnCompleted(void*, MHD_Connection*, void** context, MHD_RequestTerminationCode) {
  delete static_cast<Request*>(*context);
  *context = nullptr;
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
  unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_SUSPEND_RESUME;
  if (v6) flags |= MHD_USE_IPv6;
  s.daemon = MHD_start_daemon(
      flags, static_cast<uint16_t>(port), nullptr, nullptr, &OnHeaders, &s,
      MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&where),
      MHD_OPTION_LISTENING_ADDRESS_REUSE, 1u,
      MHD_OPTION_STRICT_FOR_CLIENT, 1,
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, s.limits.header_bytes,
      MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(s.limits.idle_seconds),
      MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(s.limits.connections),
      MHD_OPTION_LISTEN_BACKLOG_SIZE, static_cast<unsigned>(s.limits.backlog),
      MHD_OPTION_URI_LOG_CALLBACK, &OnRequestLine, nullptr,
      MHD_OPTION_NOTIFY_COMPLETED, &OnCompleted, nullptr,
      MHD_OPTION_UNESCAPE_CALLBACK, &KeepEscapes, nullptr,
      MHD_OPTION_END);
  if (s.daemon == nullptr) {
    s.pool.reset();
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
