// The caption line and the seven figures of a card chart.
#include "render/chart_texts.h"

#include <cstdint>
#include <string_view>

#include "platform/gbk.h"
#include "render/geometry.h"

namespace tervolin {
namespace {

// label (GBK) followed by value in printf's format.
CString Labelled(const CString& label, const char* format, float value) {
  // The format must consume exactly one double, because the float is widened before the call.
  CString number;
  number.Format(format, static_cast<double>(value));
  return label + number;
}

// Callers form coordinates in 64 bits and they are clamped here, so a rectangle near the 32-bit
// limits cannot overflow.
void Write(CDC& dc, int64_t x, int64_t y, const CString& text) {
  dc.TextOut(Clamp32(x), Clamp32(y), text);
}

}  // namespace

void DrawCaption(CDC& dc, const CRect& rect, const CString& well_name, const CString& time) {
  // Static, so the label is converted on the first call and reused after that.
  static const CString kWell = Gbk("井号：");
  Write(dc, int64_t{rect.left} + 60, int64_t{rect.top} + 10, kWell + well_name);
  Write(dc, int64_t{rect.right} - 250, int64_t{rect.top} + 10, time);
}

// bx is copied as it stands, so a caller must write it first, as DrawCardView does. The values are
// matched to ChartFigures by position and all are floats, so a swapped pair would still compile.
ChartFigures FiguresOf(const Figure& card) {
  return {LoadKn(card.MaxF), LoadKn(card.MinF), card.chongcheng, card.chongci,
          card.llcl,         card.cl,           card.bx};
}

void DrawFigures(CDC& dc, const CRect& rect, const ChartFigures& f) {
  static const CString kMaxLoad = Gbk("最大载荷:");
  static const CString kMinLoad = Gbk("最小载荷:");
  static const CString kStroke = Gbk("冲程:");
  static const CString kRate = Gbk("冲次:");
  static const CString kQTheory = Gbk("理论产量:");
  static const CString kQActual = Gbk("实际产量:");
  static const CString kEfficiency = Gbk("泵效:");
  const int64_t l = rect.left;
  // Both rows lie in the 100 units PlotArea leaves below the plot: with rect.bottom at 500 the
  // plot ends at 400, the position axis runs at 429 and the rows start at 440 and 460.
  const int64_t upper = int64_t{rect.bottom} - 60;
  const int64_t lower = int64_t{rect.bottom} - 40;
  Write(dc, l + 20, upper, Labelled(kMaxLoad, "%.2f", f.max_load));
  Write(dc, l + 20, lower, Labelled(kMinLoad, "%.2f", f.min_load));
  Write(dc, l + 140, upper, Labelled(kStroke, "%.3f", f.stroke));
  Write(dc, l + 140, lower, Labelled(kRate, "%.2f", f.rate));
  Write(dc, l + 240, upper, Labelled(kQTheory, "%.2f", f.q_theory));
  Write(dc, l + 240, lower, Labelled(kQActual, "%.2f", f.q_actual));
  Write(dc, l + 360, upper, Labelled(kEfficiency, "%.2f", f.efficiency));
}

}  // namespace tervolin
