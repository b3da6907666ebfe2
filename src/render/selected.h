// A pen or font created for one drawing: selected on construction, the
// object it replaced selected back on destruction, before the object itself
// goes, so the surface never keeps a pointer to it.
#ifndef TERVOLIN_RENDER_SELECTED_H_
#define TERVOLIN_RENDER_SELECTED_H_

#include "tervolin/cdc.h"

namespace tervolin {

class SelectedPen {
 public:
  SelectedPen(CDC& dc, int style, int width, COLORREF colour) : dc_(dc) {
    pen_.CreatePen(style, width, colour);
    previous_ = dc_.SelectObject(&pen_);
  }
  ~SelectedPen() { dc_.SelectObject(previous_); }
  SelectedPen(const SelectedPen&) = delete;
  SelectedPen& operator=(const SelectedPen&) = delete;

 private:
  CDC& dc_;
  CPen pen_;
  CPen* previous_ = nullptr;
};

class SelectedFont {
 public:
  SelectedFont(CDC& dc, int tenths_of_point, const CString& face) : dc_(dc) {
    font_.CreatePointFont(tenths_of_point, face.GetString(), &dc);
    previous_ = dc_.SelectObject(&font_);
  }
  ~SelectedFont() { dc_.SelectObject(previous_); }
  SelectedFont(const SelectedFont&) = delete;
  SelectedFont& operator=(const SelectedFont&) = delete;

 private:
  CDC& dc_;
  CFont font_;
  CFont* previous_ = nullptr;
};

}  // namespace tervolin

#endif  // TERVOLIN_RENDER_SELECTED_H_
