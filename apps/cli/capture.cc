// Reading and writing capture files in both forms.
#include "cli/capture.h"

#include <poll.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace tervolin::app {
namespace {

// Decodes and encodes captured cards in a checksummed binary form and a hexadecimal text form; the
// first four bytes decide which reader runs. ParseCapture works on a whole input in memory, while
// CaptureStream pulls the same forms through a sliding buffer: Next hands over to NextBinary or
// NextText, which ask Fill for bytes and advance at_. The two binary readers make the same checks
// in the same order, so a change to one belongs in the other; both text readers share
// ParseTextLine. Pointers and indexes into buffer_ hold only until the next Fill, which may move
// its contents.
constexpr char kMagic[4] = {'T', 'V', 'C', 'P'};
constexpr uint16_t kVersion = 1;
constexpr size_t kHeaderSize = 8;
constexpr uint32_t kSync = 0x52435654;  // bytes "TVCR"
// The packet is stored as the raw bytes of GTDATA, so the size and layout of that struct are part
// of the file format. The digit counts in the text form's messages rest on it as well.
constexpr size_t kPacketSize = sizeof(GTDATA);
// sync + packet + count; then the words and the checksum.
constexpr size_t kRecordHead = 4 + kPacketSize + 2;

// CRC-32 (the one of zip and PNG), through zlib.
uint32_t Crc32(const uint8_t* data, size_t size) {
  // Given Z_NULL, crc32 returns the initial value to start from instead of a checksum.
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes at most 4 GB per call; a record is a few KB.
  return static_cast<uint32_t>(crc32(crc, data, static_cast<uInt>(size)));
}

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened before its shift, because a byte of 0x80 or more shifted by 24 would not
// fit a signed int. Reading byte by byte also works at any alignment and on any host byte order.
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void Put16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8));
}
void Put32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Offset of the next sync word at or after from, or size when none.
size_t FindSync(const uint8_t* data, size_t size, size_t from) {
  // Written as i + 4 <= size because size - 4 would wrap around for inputs shorter than a sync
  // word.
  for (size_t i = from; i + 4 <= size; ++i) {
    if (Get32(data + i) == kSync) return i;
  }
  // Returning size instead of a special value lets ParseBinary assign the result to its position
  // and so end its loop.
  return size;
}

// Expects the magic to have been matched by the caller and checks only the version. Each pass of
// the loop moves the position forward or returns, so damaged input cannot hold it in place.
void ParseBinary(const uint8_t* data, size_t size, CaptureContents* out) {
  if (size < kHeaderSize || Get16(data + 4) != kVersion) {
    out->problems.push_back({false, 0, "unknown capture version"});
    return;
  }
  size_t at = kHeaderSize;
  while (at < size) {
    const size_t sync = FindSync(data, size, at);
    if (sync != at) {
      out->problems.push_back({false, at, "damaged record: no record start here"});
      at = sync;
      continue;
    }
    if (size - at < kRecordHead) {
      out->problems.push_back({false, at, "truncated record"});
      return;
    }
    const uint16_t count = Get16(data + at + 4 + kPacketSize);
    // The count is checked before it serves as a length, so a damaged one cannot size the body or
    // the words.
    if (count < 1 || count > kMaxCardPoints) {
      out->problems.push_back({false, at, "damaged record: word count " + std::to_string(count)});
      // The search resumes one byte on, not after the supposed record, because its length cannot
      // be relied on. A sync pattern that happens to lie inside data still has to pass the count
      // and checksum tests.
      at = FindSync(data, size, at + 1);
      continue;
    }
    // The body is what the checksum covers: packet, count and words, without the sync word. With 3
    // words it is 514 + 2 + 6 = 522 bytes, and the whole record 4 + 522 + 4 = 530.
    const size_t body = kPacketSize + 2 + 2 * static_cast<size_t>(count);
    if (size - at < 4 + body + 4) {
      // Either the file ends inside this record, or the count is damaged and
      // another record follows.
      const size_t next = FindSync(data, size, at + 1);
      out->problems.push_back({false, at, next == size ? "truncated record" : "damaged record"});
      at = next;
      continue;
    }
    if (Crc32(data + at + 4, body) != Get32(data + at + 4 + body)) {
      out->problems.push_back({false, at, "damaged record: checksum does not match"});
      at = FindSync(data, size, at + 1);
      continue;
    }
    // The record is added only after the checksum matched, so records never holds a half-read
    // entry.
    CaptureRecord& r = out->records.emplace_back();
    std::memcpy(&r.packet, data + at + 4, kPacketSize);
    r.words.resize(count);
    for (uint16_t i = 0; i < count; ++i)
      r.words[i] = Get16(data + at + 4 + kPacketSize + 2 + 2 * i);
    at += 4 + body + 4;
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// One line of the text form; an empty reason means it is a record.
std::string ParseTextLine(std::string_view line, CaptureRecord* r) {
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  // This length check keeps the indexing in the digit loop below within the line. When a later
  // check fails, r keeps what was written so far, so callers use it only if the reason is empty.
  if (line.size() - i < 2 * kPacketSize) return "the packet needs 1028 hexadecimal digits";
  auto* bytes = reinterpret_cast<uint8_t*>(&r->packet);
  for (size_t b = 0; b < kPacketSize; ++b) {
    const int hi = HexDigit(line[i + 2 * b]), lo = HexDigit(line[i + 2 * b + 1]);
    if (hi < 0 || lo < 0) return "the packet holds a character that is not hexadecimal";
    bytes[b] = static_cast<uint8_t>(hi * 16 + lo);
  }
  i += 2 * kPacketSize;
  // Without this check, surplus digits glued to the packet would be read as the first word.
  if (i < line.size() && line[i] != ' ' && line[i] != '\t') {
    return "the packet needs exactly 1028 hexadecimal digits";
  }
  // NextText passes the same record again after a bad line, so words left from that attempt must
  // go.
  r->words.clear();
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // Trailing blanks end here; otherwise they would add a word of 0.
    if (i == line.size()) break;
    unsigned value = 0;
    size_t digits = 0;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
      const int d = HexDigit(line[i]);
      if (d < 0) return "a word holds a character that is not hexadecimal";
      // Four digits at most keep value within 0xFFFF, so the narrowing below loses nothing. "1A"
      // gives 1 * 16 + 10 = 26.
      if (++digits > 4) return "a word has more than 4 hexadecimal digits";
      value = value * 16 + static_cast<unsigned>(d);
      ++i;
    }
    if (r->words.size() == static_cast<size_t>(kMaxCardPoints)) {
      return "more than 1024 words";
    }
    r->words.push_back(static_cast<uint16_t>(value));
  }
  if (r->words.empty()) return "no words after the packet";
  return {};
}

void ParseText(std::string_view text, CaptureContents* out) {
  uint64_t number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline is still parsed, and a newline at the very end does not
    // produce an extra empty line.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Blank and comment lines count too, so the reported number matches what an editor shows.
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') continue;
    CaptureRecord r;
    std::string reason = ParseTextLine(line, &r);
    if (reason.empty()) {
      out->records.push_back(std::move(r));
    } else {
      out->problems.push_back({true, number, std::move(reason)});
    }
  }
}

}  // namespace

std::unique_ptr<CaptureStream> CaptureStream::FromDescriptor(int fd, std::string name,
                                                             Limits limits) {
  // The constructor is private, which rules out std::make_unique here.
  std::unique_ptr<CaptureStream> stream(new CaptureStream());
  stream->fd_ = fd;
  stream->name_ = std::move(name);
  stream->limits_ = limits;
  // Start already reads, so the descriptor, name and limits must be set before it; on a pipe this
  // can wait for the first bytes.
  stream->Start();
  return stream;
}

CaptureStream::~CaptureStream() {
  if (fd_ >= 0) ::close(fd_);
}

void CaptureStream::Start() {
  // Only looks ahead: at_ stays 0, so text input loses nothing. An input of fewer than four bytes
  // is taken as text.
  Fill(4);
  binary_ = buffer_.size() >= 4 && std::memcmp(buffer_.data(), kMagic, 4) == 0;
}

// Returns whether want bytes lie after at_; false means the input ended or failed first, and
// status_ tells which. Only a call that needs more data drops the consumed front of the buffer.
bool CaptureStream::Fill(size_t want) {
  if (buffer_.size() - at_ >= want) return true;
  if (at_ > 0) {
    buffer_.erase(0, at_);
    // base_ grows by what at_ loses, so base_ + at_ remains the same input offset. With base_ 0
    // and at_ 530 it becomes base_ 530 and at_ 0.
    base_ += at_;
    scanned_ = std::min(scanned_, buffer_.size());
    at_ = 0;
  }
  constexpr size_t kChunk = 1 << 20;
  while (buffer_.size() < want && !eof_) {
    if (limits_.stop != nullptr && limits_.stop->load()) {
      status_ = Status::Io("reading " + name_ + " was interrupted");
      // A stop is treated as the end of reading, with the error in status_ setting it apart from a
      // real end.
      eof_ = true;
      break;
    }
    if (limits_.stop != nullptr) {
      // A silent pipe is waited on in short steps, so that a stop is seen.
      pollfd p{fd_, POLLIN, 0};
      const int ready = ::poll(&p, 1, 250);
      // A timeout or an interrupted wait goes round again to look at stop; other poll failures
      // fall through to read, which reports the error.
      if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
    }
    const size_t old = buffer_.size();
    buffer_.resize(old + kChunk);
    const ssize_t got = ::read(fd_, buffer_.data() + old, kChunk);
    // The buffer was grown by a full chunk before the read; this trims it to the bytes received,
    // or to its old size on failure.
    buffer_.resize(old + (got > 0 ? static_cast<size_t>(got) : 0));
    if (got == 0) eof_ = true;
    if (got < 0 && errno != EINTR && errno != EAGAIN) {
      // Not the end: what follows was not read, and the caller must say so.
      status_ = Status::Io("cannot read " + name_ + " after byte " +
                           std::to_string(base_ + old) + ": " + std::strerror(errno));
      eof_ = true;
    }
  }
  return buffer_.size() - at_ >= want;
}

// Buffer index of the next sync word at or after buffer index from, or
// buffer_.size() at the end. A long damaged stretch is let go of as it is
// scanned (at_ moves past it), so callers note positions before calling.
size_t CaptureStream::FindSync(size_t from) {
  // Kept relative to at_, because Fill may erase the front of the buffer and so shift each index.
  size_t offset = from - at_;  // from at_
  constexpr size_t kKeep = 1 << 20;
  for (;;) {
    Fill(offset + 4);
    const auto* data = reinterpret_cast<const uint8_t*>(buffer_.data()) + at_;
    const size_t size = buffer_.size() - at_;
    for (size_t i = offset; i + 4 <= size; ++i) {
      if (Get32(data + i) == kSync) return at_ + i;
    }
    if (eof_) return buffer_.size();
    // The last three bytes are searched again, since a sync word may be split between two reads,
    // such as "TVC" now and "R" next.
    offset = size >= 3 ? size - 3 : 0;
    if (offset > kKeep) {
      at_ += offset;
      offset = 0;
    }
  }
}

bool CaptureStream::NextBinary(CaptureRecord* r, std::vector<CaptureProblem>* problems) {
  if (!header_checked_) {
    header_checked_ = true;
    // The version is checked on the first Next rather than in Start, because only here is there a
    // list to report to. at_ is still 0, so data is the start of the input.
    Fill(kHeaderSize);
    const auto* data = reinterpret_cast<const uint8_t*>(buffer_.data());
    if (buffer_.size() < kHeaderSize || Get16(data + 4) != kVersion) {
      problems->push_back({false, 0, "unknown capture version"});
      done_ = true;
      return false;
    }
    at_ = kHeaderSize;
  }
  for (;;) {
    // After a read error, a record cut short by it is not a damaged one.
    if (!Fill(1) || !status_.ok()) return false;
    // Noted as an input offset because FindSync may move at_ and the buffer; the comparison below
    // likewise uses offsets, not indexes.
    const uint64_t here = base_ + at_;
    const size_t sync = FindSync(at_);
    if (base_ + sync != here) {
      problems->push_back({false, here, "damaged record: no record start here"});
      at_ = sync;
      continue;
    }
    if (!Fill(kRecordHead)) {
      if (!status_.ok()) return false;
      problems->push_back({false, base_ + at_, "truncated record"});
      done_ = true;
      return false;
    }
    const auto* data = reinterpret_cast<const uint8_t*>(buffer_.data()) + at_;
    const uint16_t count = Get16(data + 4 + kPacketSize);
    if (count < 1 || count > kMaxCardPoints) {
      problems->push_back({false, base_ + at_, "damaged record: word count " + std::to_string(count)});
      at_ = FindSync(at_ + 1);
      continue;
    }
    const size_t body = kPacketSize + 2 + 2 * static_cast<size_t>(count);
    if (!Fill(4 + body + 4)) {
      if (!status_.ok()) return false;
      // Taken before FindSync for the same reason: afterwards at_ may no longer mark this record.
      const uint64_t where = base_ + at_;
      const size_t next = FindSync(at_ + 1);
      problems->push_back({false, where, next == buffer_.size() ? "truncated record" : "damaged record"});
      at_ = next;
      continue;
    }
    // Fill may have moved or reallocated the buffer, so the earlier pointer is stale and must be
    // taken again.
    data = reinterpret_cast<const uint8_t*>(buffer_.data()) + at_;
    if (Crc32(data + 4, body) != Get32(data + 4 + body)) {
      problems->push_back({false, base_ + at_, "damaged record: checksum does not match"});
      at_ = FindSync(at_ + 1);
      continue;
    }
    std::memcpy(&r->packet, data + 4, kPacketSize);
    r->words.resize(count);
    for (uint16_t i = 0; i < count; ++i) r->words[i] = Get16(data + 4 + kPacketSize + 2 + 2 * i);
    at_ += 4 + body + 4;
    return true;
  }
}

bool CaptureStream::NextText(CaptureRecord* r, std::vector<CaptureProblem>* problems) {
  for (;;) {
    // One line: up to the next newline or the end. Each byte is searched
    // once (scanned_), so a line that never ends costs linear time.
    size_t end = std::string::npos;
    bool too_long = false;
    for (;;) {
      end = buffer_.find('\n', at_ + scanned_);
      if (end != std::string::npos || eof_) break;
      scanned_ = buffer_.size() - at_;
      if (scanned_ > limits_.max_line_bytes) {
        too_long = true;
        break;
      }
      // Asks for one byte more than is held, which forces a read; scanned_ then lets the search
      // skip what it has seen.
      Fill(scanned_ + 1);
    }
    if (too_long) {
      ++line_;
      problems->push_back({true, line_,
                           "the line is longer than the cap of " +
                               std::to_string(limits_.max_line_bytes) +
                               " bytes (--max-line-bytes); no record is that long"});
      // Let go of the line as it is read, up to its end.
      for (;;) {
        end = buffer_.find('\n', at_);
        if (end != std::string::npos) break;
        // Marks everything held as consumed, so the next Fill discards it and an overlong line
        // does not pile up in memory.
        at_ = buffer_.size();
        if (!Fill(1)) break;
      }
      at_ = end == std::string::npos ? buffer_.size() : end + 1;
      scanned_ = 0;
      if (at_ >= buffer_.size() && eof_) return false;
      continue;
    }
    // scanned_ counts from at_, which is about to move to the next line, so it starts again from
    // 0.
    scanned_ = 0;
    if (at_ >= buffer_.size() && eof_) return false;
    // A last line cut short by a read error is not the line it was.
    if (end == std::string::npos && !status_.ok()) return false;
    // A view into buffer_, valid because no Fill runs before ParseTextLine has finished with it.
    std::string_view line(buffer_.data() + at_,
                          (end == std::string::npos ? buffer_.size() : end) - at_);
    at_ = end == std::string::npos ? buffer_.size() : end + 1;
    ++line_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') continue;
    std::string reason = ParseTextLine(line, r);
    if (reason.empty()) return true;
    problems->push_back({true, line_, std::move(reason)});
  }
}

bool CaptureStream::Next(CaptureRecord* record, std::vector<CaptureProblem>* problems) {
  if (done_) return false;
  const bool got = binary_ ? NextBinary(record, problems) : NextText(record, problems);
  // The end is final: later calls return false without touching the input or repeating problems.
  if (!got) done_ = true;
  return got;
}

CaptureContents ParseCapture(std::string_view bytes) {
  CaptureContents out;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), kMagic, 4) == 0) {
    out.binary = true;
    ParseBinary(data, bytes.size(), &out);
  } else {
    ParseText(bytes, &out);
  }
  return out;
}

// Each record must have 1 to 1024 words, since the readers reject other counts.
std::string FormatCaptureBinary(const std::vector<CaptureRecord>& records) {
  std::string out(kMagic, 4);
  Put16(&out, kVersion);
  Put16(&out, 0);
  for (const CaptureRecord& r : records) {
    Put32(&out, kSync);
    // An index, not a pointer, because the appends below may reallocate the string.
    const size_t body_at = out.size();
    out.append(reinterpret_cast<const char*>(&r.packet), kPacketSize);
    Put16(&out, static_cast<uint16_t>(r.words.size()));
    for (uint16_t w : r.words) Put16(&out, w);
    Put32(&out,
          Crc32(reinterpret_cast<const uint8_t*>(out.data() + body_at), out.size() - body_at));
  }
  return out;
}

std::string FormatCaptureText(const std::vector<CaptureRecord>& records) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const CaptureRecord& r : records) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&r.packet);
    for (size_t b = 0; b < kPacketSize; ++b) {
      out += kDigits[bytes[b] >> 4];
      out += kDigits[bytes[b] & 15];
    }
    for (uint16_t w : r.words) {
      out += ' ';
      // Writes four digits per word, high one first, so 0x1AF becomes "01AF".
      for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(w >> shift) & 15];
    }
    out += '\n';
  }
  return out;
}

std::string DescribePosition(const CaptureProblem& problem) {
  return (problem.line ? "line " : "byte ") + std::to_string(problem.position);
}

}  // namespace tervolin::app
