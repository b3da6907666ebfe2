// The drawing surface a host hands to the drawing exports, the pen and font
// values drawn with, and the four drawing exports.
//
// Hosts implement CDC, so its names, signatures and virtual order are part
// of the library's ABI. A drawing routine creates its pens and fonts on its
// own stack, selects them for its drawing only and selects back what they
// replaced before they go: an export leaves the surface with the pen and
// font it came with and never with a pointer to a destroyed object. A
// surface must therefore not keep a selected pen or font beyond the next
// selection of its kind (copy the values it needs when it is selected).
#ifndef TERVOLIN_LEGACY_CDC_H_
#define TERVOLIN_LEGACY_CDC_H_

#include <cstdint>

#include "tervolin/legacy/crect.h"
#include "tervolin/legacy/cstring.h"
#include "tervolin/legacy/records.h"
#include "tervolin/visibility.h"

using COLORREF = uint32_t;  // 0x00BBGGRR

constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
         (static_cast<COLORREF>(b) << 16);
}

struct CPoint {
  int32_t x = 0;
  int32_t y = 0;
};

struct CSize {
  int32_t cx = 0;  // width, surface units
  int32_t cy = 0;  // height, surface units
};

constexpr int PS_SOLID = 0;
constexpr int PS_DOT = 2;
constexpr unsigned DT_SINGLELINE = 0x20;

class CDC;

// A pen as a value: style, width, colour. A pen not yet created is solid,
// width 1, black.
class TERVOLIN_EXPORT CPen {
 public:
  // Records the values. Accepts PS_SOLID and PS_DOT and a width of 0 or
  // more (0 draws as 1); anything else returns false and changes nothing.
  bool CreatePen(int style, int width, COLORREF colour);
  int Style() const;
  int Width() const;
  COLORREF Colour() const;

 private:
  int style_ = PS_SOLID;
  int width_ = 1;
  COLORREF colour_ = 0;
};

// A font as a value: size in tenths of a point and face (GBK bytes). Each
// surface maps the size to its own units when the font is selected. A font
// not yet created has size 0 and an empty face.
class TERVOLIN_EXPORT CFont {
 public:
  // Records size and face (null reads as an empty face); dc is accepted for
  // the host's signature and not used. A size of 0 or less returns false
  // and changes nothing.
  bool CreatePointFont(int tenths_of_point, const char* face, CDC* dc = nullptr);
  int PointSize() const;  // tenths of a point
  const CString& Face() const;

 private:
  int tenths_ = 0;
  CString face_;
};

// The host's surface; y grows downward. Calls come from one thread.
class CDC {
 public:
  virtual ~CDC() = default;
  virtual CPoint MoveTo(int x, int y) = 0;  // returns the previous position
  virtual bool LineTo(int x, int y) = 0;    // current pen; (x, y) becomes current
  virtual bool TextOut(int x, int y, const CString& text) = 0;  // GBK text, top-left at (x, y)
  virtual CSize GetTextExtent(const CString& text) = 0;         // in the current font
  // Single-line text left and top aligned in *rect; returns the text height.
  virtual int DrawText(const CString& text, CRect* rect, unsigned format) = 0;
  virtual CPen* SelectObject(CPen* pen) = 0;     // returns the pen it replaced (may be null)
  virtual CFont* SelectObject(CFont* font) = 0;  // returns the font it replaced (may be null)
};

// Draws the first card of list: caption, seven figures and chart; writes
// that card's bx. An empty list or a null dc draws nothing (bx is still
// written when there is a card). The list stays the caller's.
TERVOLIN_EXPORT void GTVIEW_DLL(CDC* dc, CRect rect, FigureS* list);

// Draws the report table of list (writing each card's bx), then releases
// the whole list. A null dc draws nothing; the list is released all the same.
TERVOLIN_EXPORT void DrawReport_DLL(CDC* dc, CRect rect, FigureS* list);

// As DrawReport_DLL, but the list stays the caller's, with bx written.
TERVOLIN_EXPORT void DrawReport_URDLL(CDC* dc, CRect rect, FigureS* list);

// Completes, analyses and stores a fresh card the way GTCL_DLL does, draws
// the message panel and returns a new summary (released with FreeReport).
// The card gets stroke, rate and productions; its ID, RQ and bx stay as
// they were. A null dc draws nothing and still stores and returns; a null
// packet or card returns null.
TERVOLIN_EXPORT Report_s* drawmsg_DLL(CDC* dc, GTDLY* packet, CRect rect, Figure* card);

#endif  // TERVOLIN_LEGACY_CDC_H_
