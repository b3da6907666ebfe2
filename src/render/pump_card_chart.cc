// The pump card chart. Scales run in round steps (1, 2 or 5 times a power
// of ten) over the range both cards share, so the two curves compare
// directly.
#include "render/pump_card_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "render/geometry.h"
#include "render/selected.h"

namespace tervolin {
namespace {

// Draws a surface card and a pump card on one pair of axes, with texts around the plot. The font
// is selected first, because its measured height sets the plot rectangle and the text positions.
// The texts go out before the data is examined, so they appear even when no plot can be drawn. The
// finite points of both cards then feed shared ranges, which are widened to whole round steps. A
// Mapper built from these turns values into pixels for the grid and for both curves.
constexpr int kTitleHeight = 24;  // condition line above the plot
constexpr int kLeftMargin = 56;   // load labels
constexpr int kRightMargin = 16;
constexpr int kMinPlot = 40;  // smallest plot side worth drawing

struct Range {
  double lo = 0, hi = 0;
  // Negated so that a NaN bound also counts as empty. A range holding one repeated value is empty
  // too, which keeps zero spans away from RoundStep and Mapper.
  bool Empty() const { return !(hi > lo); }
  void Add(double v) {
    if (!std::isfinite(v)) return;
    // The first value replaces both starting zeros. Otherwise loads from 5 to 9 would give a range
    // starting at 0.
    if (!seen) lo = hi = v, seen = true;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  bool seen = false;
};

// A round step (1, 2 or 5 x 10^k) giving about `divisions` divisions.
double RoundStep(double span, int divisions) {
  // span must be positive, since its logarithm is taken. A span of 37 in 8 divisions gives raw
  // 4.625 and power 1, so 1 and 2 are too small and the step is 5.
  const double raw = span / divisions;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0}) {
    if (m * power >= raw) return m * power;
  }
  // Reached when raw lies above 5 times the power: raw 7 gives a step of 10.
  return 10 * power;
}

// The range widened to whole steps.
Range Rounded(const Range& r, double step) {
  // Rounds outward, so no point falls outside: 3 to 41 with step 5 becomes 0 to 45.
  Range out;
  out.lo = std::floor(r.lo / step) * step;
  out.hi = std::ceil(r.hi / step) * step;
  out.seen = true;
  return out;
}

CString Label(double v, double step) {
  // As many decimals as the step needs.
  const int decimals = step >= 1 ? 0 : std::min(6, static_cast<int>(std::ceil(-std::log10(step))));
  CString s;
  // A value that is only rounding residue beside the step is printed as plain zero, not as "-0.0".
  s.Format("%.*f", decimals, std::fabs(v) < step * 1e-9 ? 0.0 : v);
  return s;
}

class Mapper {
 public:
  Mapper(const CRect& p, const Range& x, const Range& y) : p_(p), x_(x), y_(y) {}
  int32_t X(double v) const {
    return Clamp32(p_.left +
                   std::llround((v - x_.lo) / (x_.hi - x_.lo) * (int64_t{p_.right} - p_.left)));
  }
  // Subtracted from the bottom because surface y grows downward, so the lowest load lies on the
  // bottom edge.
  int32_t Y(double v) const {
    return Clamp32(p_.bottom -
                   std::llround((v - y_.lo) / (y_.hi - y_.lo) * (int64_t{p_.bottom} - p_.top)));
  }

 private:
  CRect p_;
  Range x_, y_;
};

// The closed curve through the finite points, in time order.
void DrawCurve(CDC& dc, const Mapper& m, const std::vector<double>& x,
               const std::vector<double>& y) {
  bool started = false;
  int32_t x0 = 0, y0 = 0;
  for (size_t k = 0; k < x.size() && k < y.size(); ++k) {
    // A skipped point leaves no gap: the next finite point is joined straight to the last one
    // drawn.
    if (!std::isfinite(x[k]) || !std::isfinite(y[k])) continue;
    const int32_t px = m.X(x[k]), py = m.Y(y[k]);
    if (!started) {
      dc.MoveTo(px, py);
      x0 = px, y0 = py, started = true;
    } else {
      dc.LineTo(px, py);
    }
  }
  // Returns to the first drawn point, which need not be element 0 if the leading points were
  // skipped.
  if (started) dc.LineTo(x0, y0);
}

void DrawGrid(CDC& dc, const CRect& p, const Mapper& m, const Range& x, double x_step,
              const Range& y, double y_step) {
  SelectedPen grid(dc, PS_DOT, 1, kPumpGridColour);
  const int text_height = dc.GetTextExtent(CString("0")).cy;
  // Each position is computed from i, so rounding errors don't add up. The small tolerance keeps
  // the last line at x.hi from being lost to such an error.
  for (int i = 0; x.lo + i * x_step <= x.hi + x_step * 1e-9; ++i) {
    const double v = x.lo + i * x_step;
    dc.MoveTo(m.X(v), p.top);
    dc.LineTo(m.X(v), p.bottom);
    const CString text = Label(v, x_step);
    dc.TextOut(m.X(v) - dc.GetTextExtent(text).cx / 2, p.bottom + 3, text);
  }
  for (int i = 0; y.lo + i * y_step <= y.hi + y_step * 1e-9; ++i) {
    const double v = y.lo + i * y_step;
    dc.MoveTo(p.left, m.Y(v));
    dc.LineTo(p.right, m.Y(v));
    const CString text = Label(v, y_step);
    dc.TextOut(p.left - 4 - dc.GetTextExtent(text).cx, m.Y(v) - text_height / 2, text);
  }
  // Selected while grid is still in scope. Destructors run in reverse order, so frame ends before
  // grid, and the pens must be given back in that order.
  SelectedPen frame(dc, PS_SOLID, 1, RGB(0, 0, 0));
  dc.MoveTo(p.left, p.top);
  dc.LineTo(p.right, p.top);
  dc.LineTo(p.right, p.bottom);
  dc.LineTo(p.left, p.bottom);
  dc.LineTo(p.left, p.top);
  dc.TextOut(p.left - 4 - dc.GetTextExtent(CString("kN")).cx, p.top - text_height - 2,
             CString("kN"));
  dc.TextOut(p.right - dc.GetTextExtent(CString("m")).cx, p.bottom + 3 + text_height, CString("m"));
}

CString Figures(const PumpCardResult& pump) {
  CString s;
  s.Format("gross %.2f m  net %.2f m  fillage %.1f %%  fluid load %.1f kN  pump displacement %.2f m3/d",
           pump.gross_stroke_m, pump.net_stroke_m, pump.fillage * 100, pump.fluid_load_n / 1000,
           pump.displacement_m3_per_day);
  return s;
}

}  // namespace

void DrawPumpCardChart(CDC& dc, const CRect& rect, const PumpCardInput& surface,
                       const PumpCardResult& pump, const CString& heading) {
  SelectedFont font(dc, 90, CString("Sans"));
  const int text_height = dc.GetTextExtent(CString("0")).cy;
  // The condition in words, as people read it: "fluid pound".
  std::string name(PumpConditionName(pump.condition));
  std::replace(name.begin(), name.end(), '_', ' ');
  CString title;
  title.Format("pump: %s (confidence %.2f)", name.c_str(), pump.confidence);
  if (!heading.IsEmpty()) title = CString(heading.str() + "   " + title.str());
  dc.TextOut(rect.left + kLeftMargin, rect.top + 4, title);

  // Under the plot: position labels, the unit, the legend and the figures.
  const int64_t bottom_margin = 4 * int64_t{text_height} + 24;
  const CRect p(Clamp32(int64_t{rect.left} + kLeftMargin),
                Clamp32(int64_t{rect.top} + kTitleHeight + text_height),
                Clamp32(int64_t{rect.right} - kRightMargin),
                Clamp32(int64_t{rect.bottom} - bottom_margin));
  const int64_t legend_y = int64_t{p.bottom} + 2 * text_height + 10;
  {
    // Legend: a sample of each curve's pen and its name.
    int64_t x = p.left;
    for (const auto& [colour, text] : {std::pair{kSurfaceCurveColour, "surface card"},
                                       std::pair{kPumpCurveColour, "pump card"}}) {
      SelectedPen pen(dc, PS_SOLID, 2, colour);
      dc.MoveTo(Clamp32(x), Clamp32(legend_y + text_height / 2));
      dc.LineTo(Clamp32(x + 24), Clamp32(legend_y + text_height / 2));
      dc.TextOut(Clamp32(x + 30), Clamp32(legend_y), CString(text));
      x += 30 + dc.GetTextExtent(CString(text)).cx + 20;
    }
  }
  dc.TextOut(p.left, Clamp32(legend_y + text_height + 4), Figures(pump));

  // Both cards in kN against m.
  std::vector<double> sx = surface.position_m, sy, px, py;
  for (double f : surface.load_n) sy.push_back(f / 1000);
  for (const PumpCardPoint& q : pump.points) {
    px.push_back(q.position_m);
    py.push_back(q.load_n / 1000);
  }
  Range x, y;
  // A point counts only when both its coordinates are finite, the same test as in DrawCurve, so
  // the ranges cover exactly the points drawn.
  for (size_t k = 0; k < sx.size() && k < sy.size(); ++k) {
    if (std::isfinite(sx[k]) && std::isfinite(sy[k])) x.Add(sx[k]), y.Add(sy[k]);
  }
  for (size_t k = 0; k < px.size(); ++k) {
    if (std::isfinite(px[k]) && std::isfinite(py[k])) x.Add(px[k]), y.Add(py[k]);
  }
  // Must come before the steps and the Mapper, which take a logarithm of the span and divide by
  // it. A card with constant load therefore gets no plot.
  if (x.Empty() || y.Empty() || int64_t{p.right} - p.left < kMinPlot ||
      int64_t{p.bottom} - p.top < kMinPlot) {
    return;
  }
  const double x_step = RoundStep(x.hi - x.lo, 8), y_step = RoundStep(y.hi - y.lo, 8);
  const Range xr = Rounded(x, x_step), yr = Rounded(y, y_step);
  const Mapper m(p, xr, yr);
  DrawGrid(dc, p, m, xr, x_step, yr, y_step);
  {
    SelectedPen pen(dc, PS_SOLID, 2, kSurfaceCurveColour);
    DrawCurve(dc, m, sx, sy);
  }
  // Drawn last, so the pump card lies over the surface card where they cross.
  SelectedPen pen(dc, PS_SOLID, 2, kPumpCurveColour);
  DrawCurve(dc, m, px, py);
}

}  // namespace tervolin
