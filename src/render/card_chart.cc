// The card chart. Numbers are single precision as the card's fields are:
// every sum, product and quotient below is formed in float before it is
// truncated or formatted (a double working shifts labels and points by one
// at the edges, e.g. 904.5 / 100 prints 9.05 in float and 9.04 in double).
// The sources build with -ffp-contract=off so no fused multiply-add
// changes a rounding.
#include "render/card_chart.h"

#include <cstdint>

#include "render/geometry.h"
#include "render/selected.h"

namespace tervolin {
namespace {

constexpr int kSteps = 10;  // grid divisions on each side

CString Fixed2(float v) {
  CString s;
  s.Format("%.2f", static_cast<double>(v));
  return s;
}

void MoveTo(CDC& dc, int64_t x, int64_t y) { dc.MoveTo(Clamp32(x), Clamp32(y)); }
void LineTo(CDC& dc, int64_t x, int64_t y) { dc.LineTo(Clamp32(x), Clamp32(y)); }
void TextOut(CDC& dc, int64_t x, int64_t y, const CString& s) {
  dc.TextOut(Clamp32(x), Clamp32(y), s);
}

// The closed curve through the card's points. The first point truncates
// its offset before adding the plot's edge, the others truncate the sum,
// so the closing line may end one unit from where the curve began.
void DrawCurve(CDC& dc, const Figure& card, const CRect& p, float load_scale, float pos_scale) {
  const int count = card.PointCount < kMaxCardPoints ? card.PointCount : kMaxCardPoints;
  if (count < 1) return;
  const float left = static_cast<float>(p.left);
  const float bottom = static_cast<float>(p.bottom);
  const CardPoint& first = card.Points[0];
  MoveTo(dc, int64_t{p.left} + TruncToInt(first.W / pos_scale),
         int64_t{p.bottom} - TruncToInt((first.F - card.MinF) / load_scale));
  for (int i = 1; i < count; ++i) {
    const CardPoint& pt = card.Points[i];
    dc.LineTo(TruncToInt(left + pt.W / pos_scale),
              TruncToInt(bottom - (pt.F - card.MinF) / load_scale));
  }
  dc.LineTo(TruncToInt(left + first.W / pos_scale),
            TruncToInt(bottom - (first.F - card.MinF) / load_scale));
}

}  // namespace

CRect PlotArea(const CRect& rect) {
  return CRect(Clamp32(int64_t{rect.left} + 60), Clamp32(int64_t{rect.top} + 30),
               Clamp32(int64_t{rect.right} - 20), Clamp32(int64_t{rect.bottom} - 100));
}

void DrawFrame(CDC& dc, const CRect& rect) {
  dc.MoveTo(rect.left, rect.top);
  dc.LineTo(rect.right, rect.top);
  dc.LineTo(rect.right, rect.bottom);
  dc.LineTo(rect.left, rect.bottom);
  dc.LineTo(rect.left, rect.top);
}

void DrawAxes(CDC& dc, const CRect& p, int top_load, int bottom_load, int right_pos, int left_pos) {
  const int64_t left = p.left, top = p.top, right = p.right, bottom = p.bottom;
  const int64_t h_step = (bottom - top) / kSteps;
  const int64_t w_step = (right - left) / kSteps;
  const float load_step = static_cast<float>(int64_t{top_load} - bottom_load) / kSteps;
  const float pos_step = static_cast<float>(int64_t{right_pos} - left_pos) / kSteps;

  // Load scale left of the plot, each label followed by its grid line.
  MoveTo(dc, left, top + h_step);
  TextOut(dc, left - 45, top - 10, Fixed2(static_cast<float>(top_load) / 100));
  for (int i = 1; i < kSteps; ++i) {
    const float load = (static_cast<float>(top_load) - static_cast<float>(i) * load_step) / 100;
    TextOut(dc, left - 45, top + i * h_step - 10, Fixed2(load));
    LineTo(dc, right, top + i * h_step);
    MoveTo(dc, left, top + (i + 1) * h_step);
  }
  TextOut(dc, left - 45, top + kSteps * h_step - 10, Fixed2(static_cast<float>(bottom_load) / 100));

  // Position scale under the plot, likewise.
  MoveTo(dc, left + w_step, top);
  TextOut(dc, left - 10, bottom + 4, Fixed2(static_cast<float>(left_pos)));
  for (int j = 1; j < kSteps; ++j) {
    const float pos = static_cast<float>(left_pos) + static_cast<float>(j) * pos_step;
    TextOut(dc, left + j * w_step - 10, bottom + 4, Fixed2(pos));
    LineTo(dc, left + j * w_step, bottom);
    MoveTo(dc, left + (j + 1) * w_step, top);
  }
  TextOut(dc, left + kSteps * w_step - 10, bottom + 4, Fixed2(static_cast<float>(right_pos)));

  SelectedPen axis(dc, PS_SOLID, 1, kAxisColour);
  MoveTo(dc, left - 55, bottom + 29);
  LineTo(dc, right - 10, bottom + 29);
  LineTo(dc, right - 15, bottom + 26);
  MoveTo(dc, right - 10, bottom + 29);
  TextOut(dc, right - 10, bottom + 19, CString("m"));
  LineTo(dc, right - 15, bottom + 32);

  MoveTo(dc, left - 55, bottom + 29);
  LineTo(dc, left - 55, top - 8);
  LineTo(dc, left - 58, top - 3);
  MoveTo(dc, left - 55, top - 8);
  TextOut(dc, left - 60, top - 23, CString("KN"));
  LineTo(dc, left - 52, top - 3);
}

void DrawCardChart(CDC& dc, const Figure& card, const CRect& rect) {
  const CRect p = PlotArea(rect);
  SelectedPen grid(dc, PS_DOT, 1, kGridColour);
  DrawFrame(dc, rect);
  DrawFrame(dc, p);
  // The position axis is labelled in metres up to the stroke length.
  const float stroke_top = card.MaxW * card.chongcheng;
  DrawAxes(dc, p, TruncToInt(card.MaxF), TruncToInt(card.MinF), TruncToInt(stroke_top),
           TruncToInt(card.MinW));

  const float load_scale = (card.MaxF - card.MinF) / static_cast<float>(int64_t{p.bottom} - p.top);
  const float pos_scale = (card.MaxW - card.MinW) / static_cast<float>(int64_t{p.right} - p.left);
  SelectedPen curve(dc, PS_SOLID, 1, kCurveColour);
  // A flat or inverted range (or a NaN) has no scale: no curve.
  if (load_scale > 0 && pos_scale > 0) DrawCurve(dc, card, p, load_scale, pos_scale);
}

}  // namespace tervolin
