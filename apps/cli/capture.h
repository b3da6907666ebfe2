// Capture files: what field terminals sent, record by record, for ingest.
//
// Binary form (little-endian throughout):
//   header   8 bytes: magic "TVCP", u16 version (1), u16 reserved (0)
//   record   u32 sync 0x52435654 ("TVCR" in file order), the 514-byte
//            packet, u16 word count (1..1024), the words (u16 each), u32
//            CRC-32 of packet, count and words
// The sync word and the checksum let a reader skip a damaged record and
// find the next one.
//
// Text form, for hand-written cases: one record per line, the packet as
// 1028 hexadecimal digits, a blank, then the words in hexadecimal (groups
// of 1 to 4 digits separated by blanks). Empty lines and lines starting
// with '#' are skipped.
#ifndef TERVOLIN_APPS_CLI_CAPTURE_H_
#define TERVOLIN_APPS_CLI_CAPTURE_H_

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tervolin/records.h"
#include "tervolin/status.h"

namespace tervolin::app {

struct CaptureRecord {
  GTDATA packet{};
  std::vector<uint16_t> words;
};

// A record the reader could not use: where it starts (byte offset in the
// binary form, line number in the text form) and why.
struct CaptureProblem {
  bool line = false;  // position is a line number, else a byte offset
  uint64_t position = 0;
  std::string reason;
};

struct CaptureContents {
  std::vector<CaptureRecord> records;
  std::vector<CaptureProblem> problems;
  bool binary = false;
};

// Reads either form (told apart by the magic). Never fails as a whole: what
// cannot be read is reported in problems and skipped.
CaptureContents ParseCapture(std::string_view bytes);

// A capture read record by record, once, from its start to its end (a
// file, a pipe, a FIFO), so that an input of any size needs the memory of
// a few records: the same records and problems, in the same order, as
// ParseCapture of the whole input.
class CaptureStream {
 public:
  struct Limits {
    // A text line longer than this is a problem of its own (it cannot be a
    // record: one needs under 6 KB), skipped without being held.
    size_t max_line_bytes = size_t{1} << 20;
    // Set: a wait for a silent pipe ends (checked every quarter second).
    const std::atomic<bool>* stop = nullptr;
  };
  // Reads fd (taken over: closed with the stream); name is for messages.
  static std::unique_ptr<CaptureStream> FromDescriptor(int fd, std::string name, Limits limits);
  ~CaptureStream();
  CaptureStream(const CaptureStream&) = delete;
  CaptureStream& operator=(const CaptureStream&) = delete;

  // The next record; the problems met before it are appended to problems.
  // False at the end (after its problems), or when the input cannot be
  // read further: then status() says why.
  bool Next(CaptureRecord* record, std::vector<CaptureProblem>* problems);
  // Ok, or why reading stopped before the input's end (kIo).
  const Status& status() const { return status_; }
  // Bytes consumed so far.
  uint64_t bytes_read() const { return base_ + at_; }

 private:
  CaptureStream() = default;
  bool Fill(size_t want);  // at least want bytes after at_, or the input's end
  size_t FindSync(size_t from);
  bool NextBinary(CaptureRecord* record, std::vector<CaptureProblem>* problems);
  bool NextText(CaptureRecord* record, std::vector<CaptureProblem>* problems);
  void Start();

  int fd_ = -1;
  std::string name_;
  Limits limits_;
  Status status_;
  bool binary_ = false;
  bool header_checked_ = false;
  bool done_ = false;
  std::string buffer_;
  size_t at_ = 0;         // in buffer_
  uint64_t base_ = 0;     // input offset of buffer_[0]
  bool eof_ = false;      // the end, or a read error (status_)
  uint64_t line_ = 0;     // text form: lines read
  size_t scanned_ = 0;    // text form: bytes after at_ known to hold no newline
};

// The binary form of records (header included).
std::string FormatCaptureBinary(const std::vector<CaptureRecord>& records);
// The text form: one line per record.
std::string FormatCaptureText(const std::vector<CaptureRecord>& records);

// "byte 1234" or "line 5".
std::string DescribePosition(const CaptureProblem& problem);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_CLI_CAPTURE_H_
