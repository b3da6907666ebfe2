// A surface that draws nothing, for exports handed a null surface: they
// still do everything else they do (write bx, release a list, store).
#ifndef TERVOLIN_RENDER_NULL_DC_H_
#define TERVOLIN_RENDER_NULL_DC_H_

#include "tervolin/cdc.h"

namespace tervolin {

class NullDC final : public CDC {
 public:
  CPoint MoveTo(int, int) override { return {}; }
  bool LineTo(int, int) override { return false; }
  bool TextOut(int, int, const CString&) override { return false; }
  CSize GetTextExtent(const CString&) override { return {}; }
  int DrawText(const CString&, CRect*, unsigned) override { return 0; }
  CPen* SelectObject(CPen*) override { return nullptr; }
  CFont* SelectObject(CFont*) override { return nullptr; }
};

// dc itself, or a do-nothing surface when it is null.
inline CDC& SurfaceOrNull(CDC* dc, NullDC& none) { return dc != nullptr ? *dc : none; }

}  // namespace tervolin

#endif  // TERVOLIN_RENDER_NULL_DC_H_
