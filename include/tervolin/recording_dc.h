// RecordingDC: a drawing surface that draws nothing and keeps every
// operation with its arguments and the pen and font current at the time,
// for hosts that draw elsewhere (replay the list on their own surface) and
// for tests.
//
// Text extent rule (deterministic, no font files involved): the em of the
// current font is PointSize() * 96 / 720 units, truncated (a 10-point font
// gives 13, 14 points give 18); with no font selected, or a font whose em
// would be below 1, it is 12. A text is em units high and em / 2 units wide
// per byte (a GBK character of two bytes is one em wide; an ASCII letter
// half of it): extent = (bytes * em / 2, em). DrawText returns em.
#ifndef TERVOLIN_RECORDING_DC_H_
#define TERVOLIN_RECORDING_DC_H_

#include <optional>
#include <vector>

#include "tervolin/legacy/cdc.h"
#include "tervolin/legacy/crect.h"
#include "tervolin/legacy/cstring.h"
#include "tervolin/visibility.h"

namespace tervolin {

// One recorded operation. Which arguments are meaningful depends on kind;
// the rest keep their defaults.
struct DrawOp {
  enum class Kind {
    kMoveTo,         // point
    kLineTo,         // point
    kTextOut,        // point, text
    kGetTextExtent,  // text
    kDrawText,       // text, rect, format
    kSelectPen,      // pen: the value selected (nullopt: a null pointer)
    kSelectFont,     // font: the value selected (nullopt: a null pointer)
  };
  Kind kind = Kind::kMoveTo;
  CPoint point;
  CString text;
  CRect rect;
  unsigned format = 0;
  std::optional<CPen> pen;    // pen current after the operation; nullopt: none selected
  std::optional<CFont> font;  // font current after the operation; nullopt: none selected
};

// Not thread-safe (one surface, one drawing thread, like every CDC). The
// surface keeps the selected pointers only to return them from the next
// selection; it reads their values when they are selected and never again.
class TERVOLIN_EXPORT RecordingDC final : public CDC {
 public:
  RecordingDC();
  ~RecordingDC() override;

  CPoint MoveTo(int x, int y) override;
  bool LineTo(int x, int y) override;
  bool TextOut(int x, int y, const CString& text) override;
  CSize GetTextExtent(const CString& text) override;
  int DrawText(const CString& text, CRect* rect, unsigned format) override;
  CPen* SelectObject(CPen* pen) override;
  CFont* SelectObject(CFont* font) override;

  // The operations so far, oldest first.
  const std::vector<DrawOp>& ops() const;
  // Forgets the operations; position, pen and font stay.
  void Clear();
  // The current position and the objects currently selected (what the next
  // SelectObject of that kind returns).
  CPoint Position() const;
  CPen* CurrentPen() const;
  CFont* CurrentFont() const;

 private:
  DrawOp& Record(DrawOp::Kind kind);
  int Em() const;

  std::vector<DrawOp> ops_;
  CPoint position_;
  CPen* pen_ = nullptr;
  CFont* font_ = nullptr;
  std::optional<CPen> pen_value_;
  std::optional<CFont> font_value_;
};

}  // namespace tervolin

#endif  // TERVOLIN_RECORDING_DC_H_
