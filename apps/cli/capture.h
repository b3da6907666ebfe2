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

// A capture file read record by record, so that a file of any size needs
// the memory of a few records: the same records and problems, in the same
// order, as ParseCapture of the whole file.
class CaptureStream {
 public:
  // kNotFound / kIo when the file cannot be opened.
  static Result<std::unique_ptr<CaptureStream>> Open(const std::string& path);
  ~CaptureStream();
  CaptureStream(const CaptureStream&) = delete;
  CaptureStream& operator=(const CaptureStream&) = delete;

  // The next record; the problems met before it are appended to problems.
  // False at the end (after its problems).
  bool Next(CaptureRecord* record, std::vector<CaptureProblem>* problems);
  // Reads the file again from its start.
  void Rewind();

 private:
  CaptureStream() = default;
  bool Fill(size_t want);  // at least want bytes after at_, or the file's end
  size_t FindSync(size_t from);
  bool NextBinary(CaptureRecord* record, std::vector<CaptureProblem>* problems);
  bool NextText(CaptureRecord* record, std::vector<CaptureProblem>* problems);

  std::FILE* file_ = nullptr;
  bool binary_ = false;
  bool header_checked_ = false;
  bool done_ = false;
  std::string buffer_;
  size_t at_ = 0;         // in buffer_
  uint64_t base_ = 0;     // file offset of buffer_[0]
  bool eof_ = false;
  uint64_t line_ = 0;     // text form: lines read
};

// The binary form of records (header included).
std::string FormatCaptureBinary(const std::vector<CaptureRecord>& records);
// The text form: one line per record.
std::string FormatCaptureText(const std::vector<CaptureRecord>& records);

// "byte 1234" or "line 5".
std::string DescribePosition(const CaptureProblem& problem);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_CLI_CAPTURE_H_
