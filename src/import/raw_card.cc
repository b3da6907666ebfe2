#include "raw_card.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "export_time.h"
#include "platform/excerpt.h"
#include "pump/orientation.h"
#include "pump/strokes.h"
#include "tervolin/card_import.h"
#include "unit_table.h"

namespace tervolin::import {
namespace {

// Positions may run this far past the file's stroke (rounding, a
// load cell's offset), as a share of it.
constexpr double kStrokeSlack = 0.05;
// Measured times this uneven (share of a step) are resampled.
constexpr double kUnevenShare = 0.01;

std::string Figure4(double v) {
  char text[32];
  std::snprintf(text, sizeof text, std::fabs(v) < 1e4 ? "%.4g" : "%.0f", v);
  return text;
}

// Linear interpolation of v at time x round a cycle of `period` (t rising).
double AtTime(const std::vector<double>& t, const std::vector<double>& v, double period,
              double x) {
  const size_t n = t.size();
  const auto it = std::upper_bound(t.begin(), t.end(), x);
  const size_t j = static_cast<size_t>(it - t.begin());  // first time past x
  const size_t a = j == 0 ? n - 1 : j - 1;
  const size_t b = j == n ? 0 : j;
  double ta = t[a], tb = t[b];
  if (j == 0) ta -= period;
  if (j == n) tb += period;
  const double f = tb > ta ? (x - ta) / (tb - ta) : 0;
  return v[a] + f * (v[b] - v[a]);
}

// The counts and the rate a card must have before its numbers are read.
Status CheckCounts(const RawCard& raw) {
  const size_t n = raw.position.size();
  // A rate no pumping unit runs at (1e308 came back as 0 and was blamed on
  // the well's parameters); 0 stands for "not given".
  if (raw.spm != 0 && !(raw.spm >= kMinImportSpm && raw.spm <= kMaxImportSpm)) {
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.4g", raw.spm);
    return Status::InvalidArgument(std::string("the stroke rate ") + rate +
                                   " per minute lies outside the 0.5-30 a pumping unit runs at");
  }
  if (raw.load.size() != n) {
    return Status::InvalidArgument(std::to_string(n) + " positions but " +
                                   std::to_string(raw.load.size()) + " loads");
  }
  if (n < static_cast<size_t>(kMinPumpCardPoints) || n > static_cast<size_t>(kMaxCardPoints)) {
    return Status::InvalidArgument(std::to_string(n) + " points; a card has 8 to 1024");
  }
  return Status::Ok();
}

// The card's time as the tables write it; every part missing at once,
// each with what gives it, fails together.
Result<std::string> CardTimeOf(const RawCard& raw) {
  std::string missing;
  auto lack = [&](const std::string& what) { missing += (missing.empty() ? "" : "; ") + what; };
  if (raw.well.empty()) lack("no well name: give --well or a well column");
  const std::optional<TestTime> when = ParseExportTime(raw.time);
  if (!when) {
    lack(raw.time.empty() ? std::string("no time: give --time or a time column")
                          : "time " + Excerpt(raw.time) + " is not yyyy-mm-dd hh:mm[:ss] in 2000..2099");
  }
  // Without a well nothing else can give the rate either.
  if (raw.well.empty() && raw.spm <= 0 && raw.time_s.empty()) {
    lack("no stroke rate: give --spm N or a rate column");
  }
  if (!missing.empty()) return Status::InvalidArgument(missing);
  return PaddedTimeText(*when);
}

// Whether the card in SI units (positions p, m; loads f, N) is a card at
// all: a plausible stroke and peak load (naming the unit they were likely
// in when not), within the stroke the file gives, and one stroke only.
Status CheckPlausible(const std::vector<double>& p, const std::vector<double>& f,
                      const RawCard& raw, const CardUnits& units) {
  const auto [plo, phi] = std::minmax_element(p.begin(), p.end());
  const double travel = *phi - *plo;
  if (travel < kMinImportStrokeM || travel > kMaxImportStrokeM) {
    std::string why = "stroke " + Figure4(travel) + " m";
    if (std::optional<PositionUnit> u = LikelyPositionUnit(travel, units.position)) {
      why += ": are the positions in " + std::string(PositionUnitWords(*u)) + "? " +
             units.position_option + " " + std::string(PositionUnitName(*u));
    } else {
      why += " lies outside 0.2-15 m";
    }
    return Status::InvalidArgument(why);
  }
  const double peak = *std::max_element(f.begin(), f.end());
  if (peak < kMinImportPeakLoadN || peak > kMaxImportPeakLoadN) {
    std::string why = "peak load " + Figure4(peak / 1000) + " kN";
    if (std::optional<LoadUnit> u = LikelyLoadUnit(peak, units.load)) {
      why += ": are the loads in " + std::string(LoadUnitWords(*u)) + "? " + units.load_option +
             " " + std::string(LoadUnitName(*u));
    } else {
      why += " lies outside 0.5-1000 kN";
    }
    return Status::InvalidArgument(why);
  }
  if (raw.stroke && *raw.stroke > 0) {
    const double stroke = *raw.stroke * MetresPer(units.stroke);
    const double slack = kStrokeSlack * stroke + 0.005;
    if (*plo < -slack || *phi > stroke + slack) {
      return Status::InvalidArgument("positions run from " + Figure4(*plo) + " to " +
                                     Figure4(*phi) + " m, outside the stroke of " +
                                     Figure4(stroke) + " m the file gives (is the stroke in " +
                                     "the positions' unit?)");
    }
  }
  if (const int strokes = pump::CountStrokes(p); strokes > 1) {
    return Status::InvalidArgument("the card holds " + std::to_string(strokes) +
                                   " strokes; a card is one stroke");
  }
  return Status::Ok();
}

// The stroke rate from the point times where the file has them (their
// span must be less than one stroke), the points resampled at equal steps
// when the times are uneven (the tables hold no times). The file's rate,
// or 0, without times.
Result<double> TimeBase(const RawCard& raw, std::vector<double>* p, std::vector<double>* f,
                        bool* resampled) {
  double spm = raw.spm;
  if (raw.time_s.empty()) return spm;
  const size_t n = p->size();
  if (raw.time_s.size() != n) return Status::InvalidArgument("times and points differ in count");
  std::vector<double> t;
  for (size_t k = 0; k < n; ++k) {
    t.push_back(raw.time_s[k] - raw.time_s[0]);
    if (k > 0 && t[k] <= t[k - 1]) {
      return Status::InvalidArgument("the point times do not rise at point " +
                                     std::to_string(k + 1));
    }
  }
  const double step = t.back() / static_cast<double>(n - 1);
  if (spm <= 0) spm = 60 / (step * static_cast<double>(n));
  const double period = 60 / spm;
  if (t.back() >= period) {
    return Status::InvalidArgument("the point times span " + Figure4(t.back()) +
                                   " s, a whole stroke at " + Figure4(spm) + " per minute");
  }
  bool uneven = false;
  for (size_t k = 1; k < n && !uneven; ++k) {
    uneven = std::fabs(t[k] - t[k - 1] - period / static_cast<double>(n)) >
             kUnevenShare * period / static_cast<double>(n);
  }
  if (uneven) {
    std::vector<double> rp(n), rf(n);
    for (size_t k = 0; k < n; ++k) {
      const double x = period * static_cast<double>(k) / static_cast<double>(n);
      rp[k] = AtTime(t, *p, period, x);
      rf[k] = AtTime(t, *f, period, x);
    }
    *p = std::move(rp), *f = std::move(rf);
    *resampled = true;
  }
  return spm;
}

}  // namespace

Result<ImportedCard> MakeCard(const RawCard& raw, const CardUnits& units) {
  if (Status s = CheckCounts(raw); !s.ok()) return s;
  Result<std::string> time = CardTimeOf(raw);
  if (!time.ok()) return time.status();
  ImportedCard card;
  card.where = raw.where;
  card.well = raw.well;
  card.time = std::move(*time);
  const size_t n = raw.position.size();
  const double metres = MetresPer(units.position), newtons = NewtonsPer(units.load);
  std::vector<double> p(n), f(n);
  for (size_t k = 0; k < n; ++k) p[k] = raw.position[k] * metres, f[k] = raw.load[k] * newtons;
  if (Status s = CheckPlausible(p, f, raw, units); !s.ok()) return s;
  const auto [plo, phi] = std::minmax_element(p.begin(), p.end());
  const double travel = *phi - *plo;

  const Result<double> spm = TimeBase(raw, &p, &f, &card.resampled);
  if (!spm.ok()) return spm.status();
  if (pump::CounterClockwise(p, f)) {
    std::reverse(p.begin(), p.end());
    std::reverse(f.begin(), f.end());
    card.reversed = true;
  }
  // From the lowest point, as the decoder starts a card.
  const size_t start = static_cast<size_t>(std::min_element(p.begin(), p.end()) - p.begin());
  const double lowest = p[start];
  for (size_t k = 0; k < n; ++k) {
    card.position_m.push_back(p[(start + k) % n] - lowest);
    card.load_n.push_back(f[(start + k) % n]);
  }
  card.stroke_m = travel;
  if (*spm > 0) {
    card.strokes_per_minute = *spm;
    for (size_t k = 0; k < n; ++k) {
      card.time_s.push_back(60 / *spm * static_cast<double>(k) / static_cast<double>(n));
    }
  }
  return card;
}

}  // namespace tervolin::import
