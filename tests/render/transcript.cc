// Readable lines of recorded drawing operations.
#include "transcript.h"

#include <cstdio>

#include "testing/test_support.h"

namespace tervolin::testing {
namespace {

// Any style other than PS_DOT reads as solid. The colour is padded to six digits with blue first,
// so RGB(255, 0, 0) prints 0000ff.
std::string Pen(const std::optional<CPen>& pen) {
  if (!pen) return "none";
  char s[48];
  std::snprintf(s, sizeof s, "%s/%d/%06x", pen->Style() == PS_DOT ? "dot" : "solid", pen->Width(),
                static_cast<unsigned>(pen->Colour()));
  return s;
}

// The size is in tenths of a point, as CreatePointFont takes it: 90 means 9 points.
std::string Font(const std::optional<CFont>& font) {
  if (!font) return "none";
  return ToUtf8(font->Face().str()) + "/" + std::to_string(font->PointSize());
}

// Yields nothing rather than "none", so texts drawn without a selected font stay short.
std::string FontSuffix(const DrawOp& op) { return op.font ? " " + Font(op.font) : ""; }

std::string Point(const CPoint& p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

}  // namespace

std::string Describe(const DrawOp& op) {
  const std::string text = ToUtf8(op.text.str());
  switch (op.kind) {
    case DrawOp::Kind::kMoveTo:
      return "move " + Point(op.point);
    case DrawOp::Kind::kLineTo:
      return "line " + Point(op.point) + " " + Pen(op.pen);
    case DrawOp::Kind::kTextOut:
      return "text " + Point(op.point) + " " + text + FontSuffix(op);
    case DrawOp::Kind::kGetTextExtent:
      return "extent " + text + FontSuffix(op);
    case DrawOp::Kind::kDrawText: {
      char s[80];
      // Only the numbers pass through the fixed buffer, at most 65 bytes with the terminator; the
      // text is appended as a string and cannot be cut.
      std::snprintf(s, sizeof s, "draw %d %d %d %d 0x%x ", op.rect.left, op.rect.top, op.rect.right,
                    op.rect.bottom, op.format);
      return s + text + FontSuffix(op);
    }
    case DrawOp::Kind::kSelectPen:
      return "pen " + Pen(op.pen);
    case DrawOp::Kind::kSelectFont:
      return "font " + Font(op.font);
  }
  // Reached only by a kind without a case above.
  return "?";
}

// One line per operation in drawing order, so tests can address operations by index.
std::vector<std::string> Transcript(const RecordingDC& dc) {
  std::vector<std::string> lines;
  for (const DrawOp& op : dc.ops()) lines.push_back(Describe(op));
  return lines;
}

std::vector<std::string> Lines(const RecordingDC& dc, const std::string& prefix) {
  std::vector<std::string> lines;
  for (const std::string& line : Transcript(dc)) {
    // A line shorter than the prefix simply compares unequal; an empty prefix keeps every line.
    if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line);
  }
  return lines;
}

}  // namespace tervolin::testing
