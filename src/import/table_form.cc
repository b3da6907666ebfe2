// FigureOfImportedCard and PacketOfImportedCard: an imported card as the
// tables hold it, so that what is analysed is what is read back.
#include <algorithm>
#include <cmath>

#include "export_time.h"
#include "platform/excerpt.h"
#include "platform/guarded.h"
#include "tervolin/card_import.h"

namespace tervolin {
namespace {

using import::ParseExportTime;

// The stroke as table Figure writes it (two decimals), at least the travel.
float StoredStroke(double travel_m) {
  // Rounds the travel up to the next hundredth of a metre: 2.341 m gives 2.35. The 1e-6 absorbs
  // floating-point noise, so a product a hair above 234 still gives 2.34.
  return static_cast<float>(std::ceil(travel_m * 100 - 1e-6) / 100);
}

// The fraction of `stroke` whose stored millimetre (the table truncates
// W x 1000 x stroke, formed in extended precision) is `mm`.
float FractionOnMillimetre(long mm, float stroke) {
  const long double scale = 1000.0L * static_cast<long double>(stroke);
  // Rounding to float can leave w just under its millimetre, and truncation then loses a whole
  // one. With a stroke of 2.34 (2.3399999 as a float) and mm 1170, w rounds to 0.5, which reads
  // back as 1169; one step up reads back as 1170. At the top of the stroke the step may carry w
  // just past 1.
  float w = static_cast<float>(static_cast<long double>(mm) / scale);
  for (int i = 0; i < 4 && std::trunc(static_cast<long double>(w) * scale) < mm; ++i) {
    w = std::nextafter(w, 2.0f);
  }
  for (int i = 0; i < 4 && std::trunc(static_cast<long double>(w) * scale) > mm; ++i) {
    w = std::nextafter(w, -1.0f);
  }
  return w;
}

}  // namespace

Result<Figure> FigureOfImportedCard(const ImportedCard& card) try {
  const size_t n = card.position_m.size();
  // Must come before the travel is taken, since max_element of an empty vector gives end(), which
  // may not be dereferenced. The upper bound also limits the index into f.Points.
  if (n < 1 || n > static_cast<size_t>(kMaxCardPoints) || card.load_n.size() != n) {
    return Status::InvalidArgument("the card has no points, too many, or loads and positions "
                                   "that differ in count");
  }
  const double travel = *std::max_element(card.position_m.begin(), card.position_m.end());
  const float stroke = StoredStroke(travel);
  // The form !(stroke > 0) refuses NaN as well. A positive stroke also means a positive travel,
  // which the clamp below needs for its bounds.
  if (!(stroke > 0) || stroke > 600) {
    return Status::InvalidArgument("the card's travel is not a stroke the tables can hold");
  }
  Figure f;
  f.PointCount = static_cast<int>(n);
  f.chongcheng = stroke;
  f.chongci = static_cast<float>(std::round(card.strokes_per_minute * 100) / 100);
  f.MaxW = 0, f.MinW = 1, f.MaxF = 0, f.MinF = 1e9f;
  for (size_t k = 0; k < n; ++k) {
    const double p = card.position_m[k], load = card.load_n[k];
    if (!std::isfinite(p) || !std::isfinite(load)) {
      return Status::InvalidArgument("point " + std::to_string(k + 1) + " is not finite");
    }
    // A little below zero is a load cell's offset; more is no load.
    if (load < -500) {
      return Status::InvalidArgument("load " + std::to_string(load / 1000) + " kN at point " +
                                     std::to_string(k + 1) + " is below zero");
    }
    // Ten newtons are a hundredth of a kilonewton: 45678 N is stored as 4568, or 45.68 kN. Loads
    // from -500 N up to zero become 0.
    const double hundredths = std::round(std::max(0.0, load) / 10);
    if (hundredths > 65535) {
      return Status::InvalidArgument("a load of " + std::to_string(load / 1000) +
                                     " kN is above the 655.35 kN the tables hold");
    }
    const long mm = std::lround(std::clamp(p, 0.0, travel) * 1000);
    CardPoint& point = f.Points[k];
    point.W = FractionOnMillimetre(mm, stroke);
    point.F = static_cast<float>(hundredths);
    f.MaxW = std::max(f.MaxW, point.W), f.MinW = std::min(f.MinW, point.W);
    f.MaxF = std::max(f.MaxF, point.F), f.MinF = std::min(f.MinF, point.F);
  }
  return f;
} catch (...) {
  return CaughtStatus("card import");
}

Result<GTDATA> PacketOfImportedCard(const ImportedCard& card, uint16_t address) try {
  const std::optional<TestTime> t = ParseExportTime(card.time);
  if (!t) return Status::InvalidArgument("time " + Excerpt(card.time) + " is not a card time");
  GTDATA p{};
  p.Addr = address;
  p.Year = static_cast<uint8_t>(t->year - 2000);
  p.Month = static_cast<uint8_t>(t->month);
  p.Day = static_cast<uint8_t>(t->day);
  p.Hour = static_cast<uint8_t>(t->hour);
  p.Minute = static_cast<uint8_t>(t->minute);
  p.Second = static_cast<uint8_t>(t->second);
  const double travel = card.position_m.empty()
                            ? 0
                            : *std::max_element(card.position_m.begin(), card.position_m.end());
  // Goes through StoredStroke as FigureOfImportedCard does, so both give one card the same stroke.
  // lround is needed: 2.35 as a float times 100 is just under 235, and truncation would store 234.
  p.Stroke100 = static_cast<uint16_t>(std::lround(StoredStroke(travel) * 100.0));
  // Clamped before it is narrowed to 16 bits, so a rate out of range stops at 0 or 65535 and does
  // not wrap.
  p.Rate100 = static_cast<uint16_t>(
      std::clamp(std::lround(card.strokes_per_minute * 100), 0L, 65535L));
  return p;
} catch (...) {
  return CaughtStatus("card import");
}

}  // namespace tervolin
