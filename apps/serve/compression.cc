// AcceptsGzip, Compressible and Gzip.
#include "serve/compression.h"

#include <zlib.h>

#include <cctype>
#include <cstdlib>

namespace tervolin::serve {
namespace {

// Decides whether an answer can go out gzipped and makes the gzip bytes. AcceptsGzip cuts the
// header at commas and stops at the first usable coding, Compressible looks only at how the
// content type begins, and Gzip deflates the whole body in one call. They share no state, so
// threads may call them side by side.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Only a is lowered, so b must already be in lower case.
bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  }
  return true;
}

}  // namespace

bool AcceptsGzip(std::string_view header) {
  while (!header.empty()) {
    const size_t comma = header.find(',');
    std::string_view item = header.substr(0, comma);
    header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
    const size_t semi = item.find(';');
    const std::string_view coding = Trim(item.substr(0, semi));
    if (!SameWord(coding, "gzip") && coding != "*") continue;
    if (semi == std::string_view::npos) return true;
    std::string_view param = Trim(item.substr(semi + 1));
    if (param.size() < 2 || (param[0] != 'q' && param[0] != 'Q') || param[1] != '=') return true;
    const std::string q(Trim(param.substr(2)));
    // "gzip;q=0.5" gives 0.5 and accepts; "gzip;q=0", or a q that is no number, gives 0 and the
    // search goes on.
    if (std::strtod(q.c_str(), nullptr) > 0) return true;
  }
  return false;
}

bool Compressible(std::string_view type) {
  return type.rfind("text/", 0) == 0 || type.rfind("application/json", 0) == 0 ||
         type.rfind("image/svg+xml", 0) == 0;
}

std::optional<std::string> Gzip(std::string_view body, int level) {
  z_stream z{};
  // 15 window bits plus 16: a gzip header rather than a zlib one.
  if (deflateInit2(&z, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return std::nullopt;
  }
  // deflateBound's worst case lets a single Z_FINISH call complete, so no output loop is needed.
  std::string out(deflateBound(&z, static_cast<uLong>(body.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  z.avail_in = static_cast<uInt>(body.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  const size_t made = z.total_out;
  // Ends the stream before rc is tested, so a failed deflate frees zlib's memory too.
  deflateEnd(&z);
  if (rc != Z_STREAM_END) return std::nullopt;
  out.resize(made);
  return out;
}

}  // namespace tervolin::serve
