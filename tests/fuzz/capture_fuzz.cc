// Capture files: any bytes are read without a fault, every problem is
// reported at a position inside the input, and the records read come back
// unchanged through the binary and the text form.
#include <cstdint>
#include <cstring>
#include <string>

#include "cli/capture.h"
#include "fuzz_support.h"

namespace {

using tervolin::app::CaptureContents;
using tervolin::app::CaptureRecord;

bool Same(const CaptureRecord& a, const CaptureRecord& b) {
  return std::memcmp(&a.packet, &b.packet, sizeof a.packet) == 0 && a.words == b.words;
}

void CheckRoundTrip(const CaptureContents& contents, const std::string& bytes) {
  const CaptureContents back = tervolin::app::ParseCapture(bytes);
  FUZZ_CHECK(back.problems.empty(), "a written capture reads with problems");
  FUZZ_CHECK(back.records.size() == contents.records.size(), "records lost in a round trip");
  for (size_t i = 0; i < back.records.size(); ++i) {
    FUZZ_CHECK(Same(back.records[i], contents.records[i]),
               "record " + std::to_string(i) + " changed");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const CaptureContents contents = tervolin::app::ParseCapture(input);
  size_t lines = 1;
  for (char c : input) lines += c == '\n';
  for (const auto& p : contents.problems) {
    FUZZ_CHECK(p.line ? p.position >= 1 && p.position <= lines : p.position < size,
               "problem outside the input at " + std::to_string(p.position));
    FUZZ_CHECK(!p.reason.empty(), "problem without a reason");
  }
  for (const CaptureRecord& r : contents.records) {
    FUZZ_CHECK(!r.words.empty() && r.words.size() <= 1024, "record with a bad word count");
  }
  CheckRoundTrip(contents, tervolin::app::FormatCaptureBinary(contents.records));
  CheckRoundTrip(contents, tervolin::app::FormatCaptureText(contents.records));
  return 0;
}
