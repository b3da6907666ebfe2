// ImageDC: the picture-file surface on Cairo and Pango. The contract is in
// tervolin/image_dc.h.
//
// Lines are gathered into one Cairo path and stroked when the pen changes,
// when text is drawn (so later text lies over earlier lines, as drawn) and
// at Finish. The rendered bytes are kept in memory and written as a whole
// file (WholeFile: a temporary beside the destination renamed over it only
// when complete, or a device written through).
#include "tervolin/image_dc.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/ascii_case.h"
#include "platform/gbk.h"
#include "platform/whole_file.h"
#include "render/png_encode.h"

namespace tervolin {
namespace {

constexpr int kMaxSide = 32767;      // Cairo's limit for image surfaces
constexpr double kDefaultPx = 12.0;  // text height with no font selected
constexpr double kUnitsPerTenth = 96.0 / 720.0;
constexpr double kDash[] = {3.0, 3.0};
// Faces are matched for Simplified Chinese, so a Chinese face name that is
// not installed falls to an installed CJK face rather than a Latin one.
constexpr char kLanguage[] = "zh-cn";
constexpr char kDefaultFamily[] = "Sans";

std::optional<ImageFormat> FormatOfName(const std::string& path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return std::nullopt;
  const std::string_view ext = std::string_view(path).substr(dot + 1);
  if (EqualsIgnoringAsciiCase(ext, "png")) return ImageFormat::kPng;
  if (EqualsIgnoringAsciiCase(ext, "svg")) return ImageFormat::kSvg;
  if (EqualsIgnoringAsciiCase(ext, "pdf")) return ImageFormat::kPdf;
  return std::nullopt;
}

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

struct ImageDC::Impl {
  ImageFormat format = ImageFormat::kPng;
  std::string path;
  std::unique_ptr<WholeFile> file;  // written and put in place by Finish
  std::string bytes;  // SVG and PDF output as Cairo streams it
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  PangoLayout* layout = nullptr;
  PangoFontDescription* default_font = nullptr;
  bool finished = false;

  CPoint position;
  bool path_open = false;  // lines gathered but not stroked yet
  CPen* pen = nullptr;
  CPen pen_value;  // a pen never created: solid, width 1, black
  CFont* font = nullptr;

  ~Impl() {
    if (layout != nullptr) g_object_unref(layout);
    if (default_font != nullptr) pango_font_description_free(default_font);
    if (cr != nullptr) cairo_destroy(cr);
    if (surface != nullptr) cairo_surface_destroy(surface);
    Discard();
  }

  // Drops the file being written, if any (its temporary is removed).
  void Discard() { file.reset(); }

  bool Drawing() const { return !finished && cr != nullptr; }

  // Odd widths are centred on the pixel row or column so they stay sharp.
  double Offset() const { return LineWidth() % 2 == 1 ? 0.5 : 0.0; }
  int LineWidth() const { return pen_value.Width() < 1 ? 1 : pen_value.Width(); }

  void Stroke() {
    if (!path_open) return;
    const COLORREF c = pen_value.Colour();
    cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                         ((c >> 16) & 0xFF) / 255.0);
    cairo_set_line_width(cr, LineWidth());
    if (pen_value.Style() == PS_DOT) {
      double dash[2] = {kDash[0] * LineWidth(), kDash[1] * LineWidth()};
      cairo_set_dash(cr, dash, 2, 0);
    } else {
      cairo_set_dash(cr, nullptr, 0, 0);
    }
    cairo_stroke(cr);
    path_open = false;
  }

  // Lays text out in the current font.
  void Layout(const CString& text) {
    const std::string utf8 = GbkToUtf8(text.str());
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
  }

  void SetFont(const CFont* value) {
    if (value == nullptr || value->PointSize() <= 0) {
      pango_layout_set_font_description(layout, default_font);
      return;
    }
    PangoFontDescription* desc = pango_font_description_new();
    const std::string family = GbkToUtf8(value->Face().str());
    pango_font_description_set_family(desc, family.empty() ? kDefaultFamily : family.c_str());
    pango_font_description_set_absolute_size(desc,
                                             value->PointSize() * kUnitsPerTenth * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
  }

  Status Render() {
    Stroke();
    if (format == ImageFormat::kPng) {
      cairo_surface_flush(surface);
      if (Status st = EncodePng(surface, bytes); !st.ok()) {
        return Status::Internal("cannot render " + path + ": " + st.message());
      }
    } else {
      cairo_surface_finish(surface);
    }
    const cairo_status_t st = cairo_surface_status(surface);
    if (st != CAIRO_STATUS_SUCCESS) {
      return Status::Internal("cannot render " + path + ": " + cairo_status_to_string(st));
    }
    return Status::Ok();
  }

  Status Write() {
    if (Status st = file->Write(bytes); !st.ok()) return st;
    return file->Commit();
  }
};

Result<std::unique_ptr<ImageDC>> ImageDC::Create(const std::string& path, int width, int height) {
  const std::optional<ImageFormat> format = FormatOfName(path);
  if (!format) {
    return Status::InvalidArgument("picture file name must end in .png, .svg or .pdf: " + path);
  }
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
    return Status::InvalidArgument("picture size must be 1 to 32767 units a side");
  }
  auto impl = std::make_unique<Impl>();
  impl->format = *format;
  impl->path = path;
  Result<std::unique_ptr<WholeFile>> file = WholeFile::Open(path);
  if (!file.ok()) return file.status();
  impl->file = std::move(*file);

  switch (*format) {
    case ImageFormat::kPng:
      impl->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
      break;
    case ImageFormat::kSvg:
      impl->surface = cairo_svg_surface_create_for_stream(AppendBytes, &impl->bytes, width, height);
      break;
    case ImageFormat::kPdf:
      impl->surface = cairo_pdf_surface_create_for_stream(AppendBytes, &impl->bytes, width, height);
      break;
  }
  impl->cr = cairo_create(impl->surface);
  if (cairo_status(impl->cr) != CAIRO_STATUS_SUCCESS) {
    return Status::Internal(std::string("cannot start a picture: ") +
                            cairo_status_to_string(cairo_status(impl->cr)));
  }
  cairo_set_source_rgb(impl->cr, 1, 1, 1);
  cairo_paint(impl->cr);
  cairo_set_antialias(impl->cr, CAIRO_ANTIALIAS_NONE);  // lines only; text keeps its own

  impl->layout = pango_cairo_create_layout(impl->cr);
  pango_context_set_language(pango_layout_get_context(impl->layout),
                             pango_language_from_string(kLanguage));
  pango_layout_context_changed(impl->layout);
  pango_layout_set_single_paragraph_mode(impl->layout, TRUE);
  impl->default_font = pango_font_description_new();
  pango_font_description_set_family(impl->default_font, kDefaultFamily);
  pango_font_description_set_absolute_size(impl->default_font, kDefaultPx * PANGO_SCALE);
  impl->SetFont(nullptr);
  return std::unique_ptr<ImageDC>(new ImageDC(std::move(impl)));
}

ImageDC::ImageDC(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ImageDC::~ImageDC() = default;

Status ImageDC::Finish() {
  if (impl_->finished) return Status::InvalidArgument("picture already finished: " + impl_->path);
  impl_->finished = true;
  Status st = impl_->Render();
  if (st.ok()) st = impl_->Write();
  if (!st.ok()) impl_->Discard();
  return st;
}

Status ImageDC::NewPage() {
  Impl& d = *impl_;
  if (d.format != ImageFormat::kPdf) {
    return Status::InvalidArgument("only a PDF picture has pages: " + d.path);
  }
  if (!d.Drawing()) return Status::InvalidArgument("picture already finished: " + d.path);
  d.Stroke();
  cairo_show_page(d.cr);
  cairo_set_source_rgb(d.cr, 1, 1, 1);
  cairo_paint(d.cr);
  return Status::Ok();
}

Status ImageDC::SetTransform(double scale, double dx, double dy) {
  Impl& d = *impl_;
  if (!(std::isfinite(scale) && scale > 0 && std::isfinite(dx) && std::isfinite(dy))) {
    return Status::InvalidArgument("a picture's scale must be above 0 and its offset finite");
  }
  if (!d.Drawing()) return Status::InvalidArgument("picture already finished: " + d.path);
  d.Stroke();  // lines so far keep the transform they were drawn with
  cairo_identity_matrix(d.cr);
  cairo_translate(d.cr, dx, dy);
  cairo_scale(d.cr, scale, scale);
  pango_cairo_update_layout(d.cr, d.layout);
  return Status::Ok();
}

ImageFormat ImageDC::format() const { return impl_->format; }

CPoint ImageDC::MoveTo(int x, int y) {
  const CPoint previous = impl_->position;
  impl_->position = {x, y};
  return previous;
}

bool ImageDC::LineTo(int x, int y) {
  Impl& d = *impl_;
  if (!d.Drawing()) return false;
  const double o = d.Offset();
  cairo_move_to(d.cr, d.position.x + o, d.position.y + o);
  cairo_line_to(d.cr, x + o, y + o);
  d.path_open = true;
  d.position = {x, y};
  return true;
}

bool ImageDC::TextOut(int x, int y, const CString& text) {
  Impl& d = *impl_;
  if (!d.Drawing()) return false;
  d.Stroke();
  d.Layout(text);
  cairo_set_source_rgb(d.cr, 0, 0, 0);
  cairo_move_to(d.cr, x, y);
  pango_cairo_show_layout(d.cr, d.layout);
  cairo_new_path(d.cr);
  return true;
}

CSize ImageDC::GetTextExtent(const CString& text) {
  Impl& d = *impl_;
  if (d.layout == nullptr) return {};
  d.Layout(text);
  int w = 0;
  int h = 0;
  pango_layout_get_pixel_size(d.layout, &w, &h);
  return {w, h};
}

int ImageDC::DrawText(const CString& text, CRect* rect, unsigned /*format: always one line*/) {
  if (rect == nullptr) return 0;
  if (!TextOut(rect->left, rect->top, text)) return 0;
  int h = 0;
  pango_layout_get_pixel_size(impl_->layout, nullptr, &h);
  return h;
}

CPen* ImageDC::SelectObject(CPen* pen) {
  Impl& d = *impl_;
  if (d.Drawing()) d.Stroke();  // lines so far keep the pen they were drawn with
  CPen* previous = d.pen;
  d.pen = pen;
  d.pen_value = pen != nullptr ? *pen : CPen();
  return previous;
}

CFont* ImageDC::SelectObject(CFont* font) {
  Impl& d = *impl_;
  CFont* previous = d.font;
  d.font = font;
  if (d.layout != nullptr) d.SetFont(font);
  return previous;
}

ImageDC::TextFaces ImageDC::DescribeText(const CString& text) {
  TextFaces faces;
  Impl& d = *impl_;
  if (d.layout == nullptr) return faces;
  d.Layout(text);
  faces.missing_glyphs = pango_layout_get_unknown_glyphs_count(d.layout);
  PangoLayoutIter* iter = pango_layout_get_iter(d.layout);
  do {
    PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
    if (run == nullptr || run->item->analysis.font == nullptr) continue;
    PangoFontDescription* desc = pango_font_describe(run->item->analysis.font);
    const char* family = pango_font_description_get_family(desc);
    const std::string name = family != nullptr ? family : "";
    const bool seen = (", " + faces.families + ", ").find(", " + name + ", ") != std::string::npos;
    if (!seen) faces.families += (faces.families.empty() ? "" : ", ") + name;
    pango_font_description_free(desc);
  } while (pango_layout_iter_next_run(iter));
  pango_layout_iter_free(iter);
  return faces;
}

}  // namespace tervolin
