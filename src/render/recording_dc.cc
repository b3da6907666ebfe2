// RecordingDC: keeps the operations; the text extent rule is in the header.
#include "tervolin/recording_dc.h"

namespace tervolin {
namespace {

// Em with no font selected, and the units of a point: a 96-unit inch.
constexpr int kDefaultEm = 12;
constexpr int kUnitsPerInch = 96;
constexpr int kTenthsPerInch = 720;

}  // namespace

RecordingDC::RecordingDC() = default;
RecordingDC::~RecordingDC() = default;

// Stores copies of the current pen and font, so an operation keeps its look after later
// selections. The returned reference is good only until the next Record, which may move the
// elements of ops_.
DrawOp& RecordingDC::Record(DrawOp::Kind kind) {
  DrawOp& op = ops_.emplace_back();
  op.kind = kind;
  op.pen = pen_value_;
  op.font = font_value_;
  return op;
}

int RecordingDC::Em() const {
  if (!font_value_) return kDefaultEm;
  // Whole-number division: 90 tenths of a point give 90 * 96 / 720 = 12. Sizes below 8 tenths give
  // 0 and fall back to the default em.
  const long em = static_cast<long>(font_value_->PointSize()) * kUnitsPerInch / kTenthsPerInch;
  return em >= 1 ? static_cast<int>(em) : kDefaultEm;
}

CPoint RecordingDC::MoveTo(int x, int y) {
  const CPoint previous = position_;
  position_ = {x, y};
  Record(DrawOp::Kind::kMoveTo).point = position_;
  return previous;
}

bool RecordingDC::LineTo(int x, int y) {
  position_ = {x, y};
  Record(DrawOp::Kind::kLineTo).point = position_;
  return true;
}

bool RecordingDC::TextOut(int x, int y, const CString& text) {
  DrawOp& op = Record(DrawOp::Kind::kTextOut);
  op.point = {x, y};
  op.text = text;
  return true;
}

CSize RecordingDC::GetTextExtent(const CString& text) {
  // Measuring is recorded as well, so text that is measured and then written leaves two
  // operations.
  Record(DrawOp::Kind::kGetTextExtent).text = text;
  const int em = Em();
  const long width = static_cast<long>(text.GetLength()) * em / 2;
  return {static_cast<int32_t>(width), em};
}

int RecordingDC::DrawText(const CString& text, CRect* rect, unsigned format) {
  DrawOp& op = Record(DrawOp::Kind::kDrawText);
  op.text = text;
  // With a null rect the operation keeps its default rectangle.
  if (rect != nullptr) op.rect = *rect;
  op.format = format;
  return Em();
}

CPen* RecordingDC::SelectObject(CPen* pen) {
  CPen* previous = pen_;
  pen_ = pen;
  // The copy is replaced before Record runs, so the select operation already carries the new pen,
  // or none after a null. The pointer is kept only to be handed back.
  pen_value_.reset();
  if (pen != nullptr) pen_value_ = *pen;
  Record(DrawOp::Kind::kSelectPen);
  return previous;
}

CFont* RecordingDC::SelectObject(CFont* font) {
  CFont* previous = font_;
  font_ = font;
  font_value_.reset();
  if (font != nullptr) font_value_ = *font;
  Record(DrawOp::Kind::kSelectFont);
  return previous;
}

const std::vector<DrawOp>& RecordingDC::ops() const { return ops_; }
// Drops the operations only; the position and the selected pen and font carry over into what is
// recorded next.
void RecordingDC::Clear() { ops_.clear(); }
CPoint RecordingDC::Position() const { return position_; }
CPen* RecordingDC::CurrentPen() const { return pen_; }
CFont* RecordingDC::CurrentFont() const { return font_; }

}  // namespace tervolin
