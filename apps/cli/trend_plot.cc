// DrawTrend.
#include "cli/trend_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "tervolin/gbk.h"

namespace tervolin::app {
namespace {

// Scales timed points to pixels and draws them as three stacked panels that share one time range.
// DrawTrend works out the range, the production scale and the rectangles, then hands them to a
// Plot, which keeps the device context, pens and range for the whole drawing. Frames and day marks
// go first, so the data lines lie on top of the grid. Grid and data both map through X and Y,
// which keeps them aligned. Labels are turned from UTF-8 into GBK before they reach the device
// context.
CString Text(const std::string& utf8) { return CString(Utf8ToGbk(utf8)); }

std::string Number(double v, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// A round step for about `ticks` divisions of span.
double NiceStep(double span, int ticks) {
  // The raw step is rounded up to 1, 2, 2.5, 5 or 10 times its power of ten, so there are never
  // more divisions than asked for. A span of 50 in 4 gives raw 12.5, power 10 and step 20. The
  // span must be above 0 for the logarithm.
  const double raw = span / ticks;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    if (raw <= m * power) return m * power;
  }
  // Reached only if rounding in log10 or pow leaves raw a hair above the last candidate.
  return 10 * power;
}

struct Panel {
  CRect area;  // the plot area
  // The values at the bottom and top edge; they must differ, because Y divides by their
  // difference.
  double low, high;
};

class Plot {
 public:
  // An empty time range is widened to one second so that X never divides by zero; a single card
  // then lands on the left edge.
  Plot(CDC& dc, std::time_t t0, std::time_t t1, std::time_t max_step)
      : dc_(dc), t0_(t0), t1_(t1 > t0 ? t1 : t0 + 1), max_step_(max_step) {
    grid_.CreatePen(PS_DOT, 1, RGB(200, 200, 200));
    axis_.CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    small_.CreatePointFont(80, "Sans");
  }

  int X(const Panel& p, std::time_t t) const {
    return p.area.left +
           static_cast<int>(std::lround(static_cast<double>(t - t0_) /
                                        static_cast<double>(t1_ - t0_) * p.area.Width()));
  }
  int Y(const Panel& p, double v) const {
    // The share is clamped, so a value outside the panel's range is drawn on its edge: an
    // efficiency of 1.2 in a 0..1 panel sits on the top line. Pixels grow downwards, hence the
    // subtraction from bottom.
    const double share = (v - p.low) / (p.high - p.low);
    return p.area.bottom -
           static_cast<int>(std::lround(std::clamp(share, 0.0, 1.0) * p.area.Height()));
  }

  // Frame, value grid and labels, the panel's name at the top left.
  void Frame(const Panel& p, const std::string& name, int decimals) {
    CFont* old_font = dc_.SelectObject(&small_);
    CPen* old_pen = dc_.SelectObject(&grid_);
    const double step = NiceStep(p.high - p.low, 4);
    // Starts at the first multiple of step inside the panel. The small tolerance keeps the top
    // line when repeated addition ends slightly above high.
    for (double v = std::ceil(p.low / step) * step; v <= p.high + step * 1e-6; v += step) {
      const int y = Y(p, v);
      dc_.MoveTo(p.area.left, y);
      dc_.LineTo(p.area.right, y);
      const CString label = Text(Number(v, decimals));
      const CSize size = dc_.GetTextExtent(label);
      dc_.TextOut(p.area.left - size.cx - 6, y - size.cy / 2, label);
    }
    dc_.SelectObject(&axis_);
    dc_.MoveTo(p.area.left, p.area.top);
    dc_.LineTo(p.area.left, p.area.bottom);
    dc_.LineTo(p.area.right, p.area.bottom);
    dc_.LineTo(p.area.right, p.area.top);
    dc_.LineTo(p.area.left, p.area.top);
    dc_.TextOut(p.area.left + 6, p.area.top + 4, Text(name));
    dc_.SelectObject(old_pen);
    dc_.SelectObject(old_font);
  }

  // Day marks along the bottom of the last panel, grid lines through all.
  void Days(const std::vector<Panel>& panels) {
    CFont* old_font = dc_.SelectObject(&small_);
    CPen* old_pen = dc_.SelectObject(&grid_);
    const std::time_t day = 86400;
    const long days = static_cast<long>((t1_ - t0_) / day) + 1;
    // Thins the marks on long ranges: up to 15 counted days get one each, while 31 get one every 3
    // days.
    const long every = std::max(1L, days / 8);
    // Begins at the first midnight after t0; a range that starts exactly at midnight gets no mark
    // on its left edge.
    for (std::time_t t = (t0_ / day + 1) * day; t < t1_; t += day * every) {
      for (const Panel& p : panels) {
        dc_.MoveTo(X(p, t), p.area.top);
        dc_.LineTo(X(p, t), p.area.bottom);
      }
      std::tm tm{};
      // The stored clock time is read as UTC, so the computer's own time zone can't shift the
      // dates.
      gmtime_r(&t, &tm);
      char label[16];
      std::strftime(label, sizeof label, "%Y-%m-%d", &tm);
      const CString text = Text(label);
      const CSize size = dc_.GetTextExtent(text);
      const Panel& last = panels.back();
      dc_.TextOut(X(last, t) - size.cx / 2, last.area.bottom + 4, text);
    }
    // The times are the terminals' clocks as stored, with no zone.
    const CString zone = Text("dates at 00:00, the terminals' local time");
    const Panel& last = panels.back();
    dc_.TextOut(last.area.right - dc_.GetTextExtent(zone).cx,
                last.area.bottom + 6 + dc_.GetTextExtent(zone).cy, zone);
    dc_.SelectObject(old_pen);
    dc_.SelectObject(old_font);
  }

  // A line through the points that have a value, broken where a value is
  // missing or the time to the next card is more than max_step (a gap in
  // the data, not a trend), with a small square on each card.
  void Line(const Panel& p, const std::vector<TrendPoint>& points,
            const std::function<std::optional<double>(const TrendPoint&)>& value, COLORREF colour,
            int style) {
    CPen pen;
    // A dotted GDI pen keeps its pattern only at a width of 1, so just the solid lines are
    // thicker.
    pen.CreatePen(style, style == PS_SOLID ? 2 : 1, colour);
    CPen* old = dc_.SelectObject(&pen);
    // True while the pen stands on the previous point, so that the next one may be joined to it.
    bool started = false;
    std::time_t previous = 0;
    std::vector<CPoint> marks;
    for (const TrendPoint& point : points) {
      const std::optional<double> v = value(point);
      if (!v) {
        started = false;
        continue;
      }
      const CPoint at(X(p, point.time), Y(p, *v));
      // With a max_step_ of 0 only points of equal time are joined.
      if (started && point.time - previous <= max_step_) {
        dc_.LineTo(at.x, at.y);
      } else {
        dc_.MoveTo(at.x, at.y);
        started = true;
      }
      previous = point.time;
      marks.push_back(at);
    }
    // Only solid series get squares, which keeps the dashed theoretical line from marking the same
    // cards twice. They are drawn after the line because each LineTo moves the position the line
    // continues from.
    if (style == PS_SOLID) {
      CPen thin;
      thin.CreatePen(PS_SOLID, 1, colour);
      dc_.SelectObject(&thin);
      for (const CPoint& m : marks) {
        dc_.MoveTo(m.x - 2, m.y - 2);
        dc_.LineTo(m.x + 2, m.y - 2);
        dc_.LineTo(m.x + 2, m.y + 2);
        dc_.LineTo(m.x - 2, m.y + 2);
        dc_.LineTo(m.x - 2, m.y - 2);
      }
    }
    dc_.SelectObject(old);
  }

 private:
  CDC& dc_;
  std::time_t t0_, t1_, max_step_;
  CPen grid_, axis_;
  CFont small_;
};

}  // namespace

std::time_t GapStep(const std::vector<TrendPoint>& points) {
  std::vector<std::time_t> steps;
  for (size_t i = 1; i < points.size(); ++i) {
    // Cards with the same time add no step; zeros would pull the median down and break lines that
    // should hold.
    if (points[i].time > points[i - 1].time) steps.push_back(points[i].time - points[i - 1].time);
  }
  if (steps.empty()) return 0;
  // Only the middle element has to be in place, so a full sort isn't needed. Steps of 1, 1, 1 and
  // 7 days have the median 1, which gives a limit of 3 days and breaks the line at the 7.
  std::nth_element(steps.begin(), steps.begin() + static_cast<long>(steps.size() / 2), steps.end());
  return kGapIntervals * steps[steps.size() / 2];
}

void DrawTrend(CDC& dc, const CRect& rect, const std::string& title,
               const std::vector<TrendPoint>& points) {
  CFont big;
  big.CreatePointFont(110, "Sans");
  CFont* old_font = dc.SelectObject(&big);
  dc.TextOut(rect.left + 10, rect.top + 8, Text(title));
  dc.SelectObject(old_font);

  const std::time_t t0 = points.empty() ? 0 : points.front().time;
  const std::time_t t1 = points.empty() ? 86400 : points.back().time;
  // Starting from 1 keeps the scale above zero when there are no points or no production.
  double q_max = 1;
  for (const TrendPoint& p : points) q_max = std::max({q_max, p.theoretical, p.production});
  // Leaves a tenth of headroom, then rounds up to a round number: 40 becomes 44 and then 50.
  q_max = NiceStep(q_max * 1.1, 1) * std::ceil(q_max * 1.1 / NiceStep(q_max * 1.1, 1));

  const int left = rect.left + 64, right = rect.right - 16;
  const int top = rect.top + 40, bottom = rect.bottom - 30, gap = 14;
  // Three panels and the two gaps between them share the height that the title and the date labels
  // leave.
  const int height = (bottom - top - 2 * gap) / 3;
  std::vector<Panel> panels = {
      {CRect(left, top, right, top + height), 0, q_max},
      {CRect(left, top + height + gap, right, top + 2 * height + gap), 0, 1},
      {CRect(left, top + 2 * (height + gap), right, top + 3 * height + 2 * gap), 0, 1}};
  Plot plot(dc, t0, t1, GapStep(points));
  plot.Frame(panels[0], "production m3/d (theoretical dashed)", q_max >= 10 ? 0 : 1);
  plot.Frame(panels[1], "pump efficiency", 2);
  plot.Frame(panels[2], "pump fillage", 2);
  plot.Days(panels);
  if (points.empty()) {
    dc.TextOut(left + 20, top + height / 2, Text("no cards in this range"));
    return;
  }
  // The theoretical line goes first so that production is drawn over it.
  plot.Line(
      panels[0], points, [](const TrendPoint& p) { return std::optional(p.theoretical); },
      RGB(120, 120, 120), PS_DOT);
  plot.Line(
      panels[0], points, [](const TrendPoint& p) { return std::optional(p.production); },
      RGB(0, 90, 180), PS_SOLID);
  plot.Line(
      panels[1], points, [](const TrendPoint& p) { return std::optional(p.efficiency); },
      RGB(0, 140, 60), PS_SOLID);
  plot.Line(
      panels[2], points, [](const TrendPoint& p) { return p.fillage; }, RGB(200, 90, 0), PS_SOLID);
}

}  // namespace tervolin::app
