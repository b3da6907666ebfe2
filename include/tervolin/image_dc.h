// ImageDC: a drawing surface that writes a picture file (PNG, SVG or PDF,
// chosen by the file name's extension) with Cairo, texts laid out by Pango.
//
//   auto dc = tervolin::ImageDC::Create("chart.png", 640, 480);
//   if (!dc.ok()) { /* dc.status().message() says why */ }
//   GTVIEW_DLL(dc->get(), CRect(0, 0, 640, 480), cards);
//   tervolin::Status written = (*dc)->Finish();
//
// The picture is width x height surface units: pixels for PNG, points for
// SVG and PDF (one page). It starts white; text is black; lines take the
// selected pen's colour and width (0 draws as 1), dotted pens dash 3 on,
// 3 off, and lines are not antialiased (crisp, as the host's own surface
// draws them; it also saves a third of the drawing time). Fonts map tenths of a point at 96 units
// per inch (10 points are 13.3 units); faces resolve through fontconfig for Simplified Chinese, so
// "宋体" finds an installed CJK face; with no font selected, text is a plain
// sans face 12 units high. GetTextExtent and DrawText measure with the same
// layout that TextOut and DrawText draw with. Texts are GBK bytes; bytes
// that are not GBK show as '?'.
//
// Errors are values. Create fails for an unknown extension, a size outside
// 1..32767, or a destination that cannot be created; Finish fails when the
// picture cannot be rendered or written. The file appears only when Finish
// succeeds, complete (it is written beside the destination, created so that
// no planted link is followed, and renamed; a device such as /dev/null is
// written through, never replaced);
// nothing is left behind on failure or when the surface is destroyed
// without Finish. After Finish, drawing calls do nothing.
//
// One ImageDC is used from one thread at a time; separate ImageDCs are
// independent (no process-wide state of the library's own).
#ifndef TERVOLIN_IMAGE_DC_H_
#define TERVOLIN_IMAGE_DC_H_

#include <memory>
#include <string>

#include "tervolin/legacy/cdc.h"
#include "tervolin/status.h"
#include "tervolin/visibility.h"

namespace tervolin {

enum class ImageFormat { kPng, kSvg, kPdf };

class TERVOLIN_EXPORT ImageDC final : public CDC {
 public:
  // path: UTF-8 file name ending in .png, .svg or .pdf (any case).
  static Result<std::unique_ptr<ImageDC>> Create(const std::string& path, int width, int height);
  ~ImageDC() override;
  ImageDC(const ImageDC&) = delete;
  ImageDC& operator=(const ImageDC&) = delete;

  // Renders and writes the file. Call once; a second call fails.
  Status Finish();

  // PDF only: ends the current page and starts an empty (white) one of the
  // same size, where drawing goes on; the pen and font stay selected.
  // Fails with kInvalidArgument for PNG and SVG, and after Finish.
  Status NewPage();

  // From here on a drawing unit is `scale` surface units and the
  // drawing's origin lies at (dx, dy) on the surface (at the start: 1, 0,
  // 0): a drawing made in fixed units fills a page of another size, e.g. a
  // 900-unit-wide table on an A4 page. Texts and line widths scale with
  // it; it holds across NewPage. Fails with kInvalidArgument for a scale
  // that is not a finite number above 0, an offset that is not finite, and
  // after Finish.
  Status SetTransform(double scale, double dx, double dy);
  ImageFormat format() const;

  CPoint MoveTo(int x, int y) override;
  bool LineTo(int x, int y) override;
  bool TextOut(int x, int y, const CString& text) override;
  CSize GetTextExtent(const CString& text) override;
  int DrawText(const CString& text, CRect* rect, unsigned format) override;
  CPen* SelectObject(CPen* pen) override;
  CFont* SelectObject(CFont* font) override;

  // How the current font would draw text: the families Pango chose for its
  // runs (UTF-8, in order, each once, joined by ", ") and the number of
  // characters no installed face can draw (they would show as boxes).
  struct TextFaces {
    std::string families;
    int missing_glyphs = 0;
  };
  TextFaces DescribeText(const CString& text);

 private:
  struct Impl;
  explicit ImageDC(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tervolin

#endif  // TERVOLIN_IMAGE_DC_H_
