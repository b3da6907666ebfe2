// The Host header check. A page on another site can make a browser send
// requests to 127.0.0.1 under its own name (DNS rebinding); a server on
// loopback therefore answers only requests that name it as loopback, the
// address it is bound to, or a name the user allowed (--allow-host).
#ifndef TERVOLIN_APPS_SERVE_HOST_CHECK_H_
#define TERVOLIN_APPS_SERVE_HOST_CHECK_H_

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tervolin::serve {

// Whether an address given to --bind is a loopback one.
bool IsLoopback(const std::string& address);

// The host name of a Host header value, without its port and brackets,
// lower case, without a final dot ("[::1]:8080" -> "::1").
std::string HostName(std::string_view header);

class HostCheck {
 public:
  // Checks when bind is loopback or allowed names some host; else every
  // Host passes (the server was meant to be reached under any name).
  HostCheck(const std::string& bind, const std::vector<std::string>& allowed);

  // Whether a request with this Host header (nullptr: none, as HTTP/1.0
  // allows) is answered.
  bool Allows(const char* header) const;

 private:
  bool check_ = false;
  std::set<std::string> names_;
};

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_HOST_CHECK_H_
