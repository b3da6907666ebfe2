// CPen and CFont: plain values that a surface reads when they are selected.
#include "tervolin/cdc.h"

bool CPen::CreatePen(int style, int width, COLORREF colour) {
  if ((style != PS_SOLID && style != PS_DOT) || width < 0) return false;
  style_ = style;
  width_ = width;
  colour_ = colour;
  return true;
}

int CPen::Style() const { return style_; }
int CPen::Width() const { return width_; }
COLORREF CPen::Colour() const { return colour_; }

bool CFont::CreatePointFont(int tenths_of_point, const char* face, CDC* /*dc*/) {
  if (tenths_of_point <= 0) return false;
  tenths_ = tenths_of_point;
  face_ = CString(face);
  return true;
}

int CFont::PointSize() const { return tenths_; }
const CString& CFont::Face() const { return face_; }
