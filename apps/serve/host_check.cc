// HostName and HostCheck.
#include "serve/host_check.h"

#include <arpa/inet.h>

#include <cctype>

namespace tervolin::serve {

// Decides from its Host header whether a request is answered. The constructor puts the bound
// address and the allowed names through HostName, and Allows does the same to the header, so both
// sides are compared in one form.
bool IsLoopback(const std::string& address) {
  return address == "localhost" || address == "::1" || address.rfind("127.", 0) == 0;
}

std::string HostName(std::string_view header) {
  std::string_view name = header;
  if (!name.empty() && name.front() == '[') {
    const size_t end = name.find(']');
    name = end == std::string_view::npos ? std::string_view() : name.substr(1, end - 1);
  } else if (const size_t colon = name.find(':'); colon != std::string_view::npos &&
                                                  name.find(':', colon + 1) == std::string_view::npos) {
    // A single colon marks a port; "::1" without brackets has more than one and stays whole.
    name = name.substr(0, colon);
  }
  std::string out;
  for (char c : name) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

HostCheck::HostCheck(const std::string& bind, const std::vector<std::string>& allowed) {
  check_ = IsLoopback(bind) || !allowed.empty();
  names_ = {"localhost", "::1", HostName(bind)};
  for (const std::string& name : allowed) names_.insert(HostName(name));
}

bool HostCheck::Allows(const char* header) const {
  if (!check_ || header == nullptr) return true;
  const std::string name = HostName(header);
  in_addr v4{};
  const bool loopback_v4 = inet_pton(AF_INET, name.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
  return loopback_v4 || names_.count(name) != 0;
}

}  // namespace tervolin::serve
