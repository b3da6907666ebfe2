// gzip for the viewer's answers (zlib): what the browser accepts, what is
// worth compressing, and the compressing itself.
#ifndef TERVOLIN_APPS_SERVE_COMPRESSION_H_
#define TERVOLIN_APPS_SERVE_COMPRESSION_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tervolin::serve {

// Level for pages made per request: fast, most of the gain on HTML/JSON.
constexpr int kPageGzipLevel = 3;
// Answers below this size go out as they are.
constexpr size_t kGzipFrom = 1024;
// Level for the static files, compressed once at start.
constexpr int kStaticGzipLevel = 9;

// Whether an Accept-Encoding header value accepts gzip (a "gzip" or "*"
// token whose q is not 0).
bool AcceptsGzip(std::string_view accept_encoding);

// Whether a content type is text that compresses (HTML, CSS, scripts,
// JSON, SVG, plain text); PNG does not.
bool Compressible(std::string_view content_type);

// The gzip stream of body; nullopt if zlib fails.
std::optional<std::string> Gzip(std::string_view body, int level);

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_COMPRESSION_H_
