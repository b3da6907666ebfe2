// LineOfCard, CardJson and CardPrinter.
#include "cli/card_output.h"

#include <algorithm>
#include <cstdio>

#include "field/csv.h"
#include "field/vocabulary.h"
#include "tervolin/gbk.h"

namespace tervolin::app {
namespace {

using namespace vocab;  // NOLINT: the names and decimals of every figure

// Turns cards into JSON, CSV or an aligned table. The LineOfCard overloads bring a decoded or a
// stored card into one CardLine, which CardJson and CardPrinter then render. Print writes CSV and
// table rows at once but collects JSON cards in cards_, so JSON appears only when Finish is called
// after the last card. For CSV and the table, header_done_ and with_result_ carry the header's
// layout from one call to the next.
std::string Fixed(double v, int decimals) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// The viewer's rule (formula cells guarded), from apps/field.
std::string CsvField(const std::string& s) { return CsvCell(s); }

// s in a column of width, blanks after it or before it.
std::string LeftAligned(std::string s, size_t width) {
  // A text wider than its column is kept whole: it pushes the row to the right instead of losing
  // characters.
  return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}
std::string RightAligned(std::string s, size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// A number of JSON to its decimals, null when not finite.
nlohmann::json Num(double v, int decimals) {
  const double r = Rounded(v, decimals);
  // JSON has no notation for NaN or infinity, so such a value becomes null, which is what a
  // default-constructed json is.
  return std::isfinite(r) ? nlohmann::json(r) : nlohmann::json();
}


// The CSV columns of a card's figures, in order.
constexpr const char* kCsvColumns[] = {kWell,        kTime,       kStroke,     kRate,
                                       kTheoretical, kProduction, kEfficiency, kMaxLoad,
                                       kMinLoad,     kFillage,    kCondition,  kConfidence,
                                       kGrossStroke, kNetStroke,  kFluidLoad,  kDisplacement};

// The figures and points of a card's record, not its texts.
CardLine LineOfRecord(const Figure& card) {
  CardLine line;
  line.stroke = card.chongcheng;
  line.rate = card.chongci;
  line.theoretical = card.llcl;
  line.production = card.cl;
  line.efficiency = card.bx;
  // Loads are held in hundredths of a kN: 12345 becomes 123.45.
  line.max_load_kn = card.MaxF / 100.0;
  line.min_load_kn = card.MinF / 100.0;
  // A negative count gives no points, and a count that is too large reads no more than
  // kMaxCardPoints.
  const int n = std::clamp(card.PointCount, 0, kMaxCardPoints);
  line.points.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    // W is a share of the stroke, so line.stroke must be set first: 0.5 on a 3 m stroke is 1.5 m.
    line.points.push_back({static_cast<double>(card.Points[i].W) * line.stroke,
                           card.Points[i].F / 100.0});
  }
  return line;
}

}  // namespace

CardLine LineOfCard(const Figure& card) {
  CardLine line = LineOfRecord(card);
  // The record's texts are GBK; they are converted because the JSON library's dump throws on
  // invalid UTF-8 by default.
  line.well = GbkToUtf8(card.ID.str());
  line.time = GbkToUtf8(card.RQ.str());
  return line;
}

CardLine LineOfCard(const StoredFigure& card) {
  CardLine line = LineOfRecord(card.card);
  line.well = card.well;
  line.time = card.time;
  return line;
}

LikelyProduction LikelyProductionOf(const CardLine& c) {
  // Without pump figures there is nothing to weigh the card's own production against, so it is
  // returned and marked as not from the pump.
  if (!c.pump) return {c.production, false};
  return LikelyProductionOf(c.production, c.pump->condition, c.pump->displacement_m3_per_day);
}

nlohmann::json CardJson(const CardLine& c) {
  const std::optional<PumpFigures>& p = c.pump;
  // Takes a pointer to the member, so one test for absent pump figures serves each field. The key
  // is still written, with null as its value.
  const auto pump = [&](double PumpFigures::*field, int decimals) {
    return p ? Num((*p).*field, decimals) : nlohmann::json();
  };
  nlohmann::json j{
      {kWell, c.well},
      {kTime, c.time},
      {kStroke, Num(c.stroke, kLengthDecimals)},
      {kRate, Num(c.rate, kRateDecimals)},
      {kTheoretical, Num(c.theoretical, kVolumeDecimals)},
      {kProduction, Num(c.production, kVolumeDecimals)},
      {"likely_production_m3_per_day", Num(LikelyProductionOf(c).m3d, kVolumeDecimals)},
      {"production_source", ProductionSourceName(LikelyProductionOf(c).from_pump)},
      {kEfficiency, Num(c.efficiency, kShareDecimals)},
      {kMaxLoad, Num(c.max_load_kn, kLoadDecimals)},
      {kMinLoad, Num(c.min_load_kn, kLoadDecimals)},
      {kFillage, pump(&PumpFigures::fillage, kShareDecimals)},
      {kCondition, p ? nlohmann::json(p->condition) : nlohmann::json()},
      {kConfidence, pump(&PumpFigures::confidence, kShareDecimals)},
      {kGrossStroke, pump(&PumpFigures::gross_stroke_m, kLengthDecimals)},
      {kNetStroke, pump(&PumpFigures::net_stroke_m, kLengthDecimals)},
      {kFluidLoad, pump(&PumpFigures::fluid_load_kn, kLoadDecimals)},
      {kDisplacement, pump(&PumpFigures::displacement_m3_per_day, kVolumeDecimals)}};
  j["well_assumed"] = c.assumed;
  return j;
}

// The width is at least 4 so that the heading "well" fits its column.
CardPrinter::CardPrinter(std::ostream& out, OutputFormat format, size_t well_width)
    : out_(out), format_(format), well_width_(std::max<size_t>(well_width, 4)) {}

void CardPrinter::Print(const CardLine& c) {
  // The choice is open until a header is written and then stays, so later rows match the header's
  // columns even if their result is empty or newly present. JSON never sets header_done_, so there
  // each card decides for itself.
  if (!header_done_) with_result_ = !c.result.empty();
  const std::optional<PumpFigures>& p = c.pump;
  if (format_ == OutputFormat::kJson) {
    nlohmann::json j = CardJson(c);
    if (with_result_) j["result"] = c.result;
    if (c.with_points) {
      nlohmann::json points = nlohmann::json::array();
      for (const LinePoint& point : c.points) {
        points.push_back({{kPosition, Num(point.position_m, kLengthDecimals)},
                          {kLoad, Num(point.load_kn, kLoadDecimals)}});
      }
      j["points"] = points;
    }
    cards_.push_back(std::move(j));
    return;
  }
  // Must come before the plain CSV branch, which would otherwise take these cards. Both share
  // header_done_, so one printer should get cards that all have points or all have none.
  if (format_ == OutputFormat::kCsv && c.with_points) {
    if (!header_done_) {
      out_ << kWell << "," << kTime << ",point," << kPosition << "," << kLoad << "\n";
      header_done_ = true;
    }
    for (size_t i = 0; i < c.points.size(); ++i) {
      out_ << CsvField(c.well) << "," << c.time << "," << i << ","
           << RoundedText(c.points[i].position_m, kLengthDecimals) << ","
           << RoundedText(c.points[i].load_kn, kLoadDecimals) << "\n";
    }
    return;
  }
  if (format_ == OutputFormat::kCsv) {
    if (!header_done_) {
      // Compares pointers, not text: the first entry is kWell itself, so only that column goes
      // without a comma in front.
      for (const char* column : kCsvColumns) out_ << (column == kWell ? "" : ",") << column;
      out_ << (with_result_ ? ",result\n" : "\n");
      header_done_ = true;
    }
    const auto pump = [&](double PumpFigures::*field, int decimals) {
      // Absent pump figures leave empty fields, which keeps the columns after them in place.
      return p ? RoundedText((*p).*field, decimals) : std::string();
    };
    // The order of the values must follow kCsvColumns, as nothing else ties a value to its
    // heading.
    out_ << CsvField(c.well) << "," << c.time << "," << RoundedText(c.stroke, kLengthDecimals)
         << "," << RoundedText(c.rate, kRateDecimals) << ","
         << RoundedText(c.theoretical, kVolumeDecimals) << ","
         << RoundedText(c.production, kVolumeDecimals) << ","
         << RoundedText(c.efficiency, kShareDecimals) << ","
         << RoundedText(c.max_load_kn, kLoadDecimals) << ","
         << RoundedText(c.min_load_kn, kLoadDecimals) << ","
         << pump(&PumpFigures::fillage, kShareDecimals) << "," << (p ? CsvField(p->condition) : "")
         << "," << pump(&PumpFigures::confidence, kShareDecimals) << ","
         << pump(&PumpFigures::gross_stroke_m, kLengthDecimals) << ","
         << pump(&PumpFigures::net_stroke_m, kLengthDecimals) << ","
         << pump(&PumpFigures::fluid_load_kn, kLoadDecimals) << ","
         << pump(&PumpFigures::displacement_m3_per_day, kVolumeDecimals);
    if (with_result_) out_ << "," << CsvField(c.result);
    out_ << "\n";
    return;
  }
  // The table, for people: kN and m3/d in the header, shares as they are.
  if (!header_done_) {
    out_ << LeftAligned("well", well_width_)
         << "  time                 stroke  rate   theory    prod.  effic.  fill  condition"
         << (with_result_ ? "          result" : "") << "\n";
    out_ << LeftAligned("", well_width_) << "                          m   /min    m3/d     m3/d\n";
    header_done_ = true;
  }
  const std::string fillage = p ? Fixed(p->fillage, 2) : "-";
  // The table shows the likely production in its production column, whereas the CSV gives the
  // card's own figure.
  const LikelyProduction production = LikelyProductionOf(c);
  // The asterisk marks a card whose assumed text is not empty.
  const std::string condition = (p ? p->condition : "-") + (c.assumed.empty() ? "" : "*");
  // A "p" after the production means it came from the pump figures, as in "12.50p"; it counts
  // towards the column's width of 8.
  out_ << LeftAligned(c.well, well_width_) << "  " << LeftAligned(c.time, 19) << "  "
       << RightAligned(Fixed(c.stroke, 2), 6) << " " << RightAligned(Fixed(c.rate, 2), 5) << " "
       << RightAligned(Fixed(c.theoretical, 2), 8) << " "
       << RightAligned(Fixed(production.m3d, 2) + (production.from_pump ? "p" : ""), 8) << " "
       << RightAligned(Fixed(c.efficiency, 3), 7) << " " << RightAligned(fillage, 5) << "  "
       << (with_result_ ? LeftAligned(condition, 18) + " " + c.result : condition) << "\n";
}

void CardPrinter::Finish(const nlohmann::json& summary) {
  // CSV and table rows are already out by now, so the summary is dropped for them.
  if (format_ != OutputFormat::kJson) return;
  nlohmann::json out = summary;
  // summary must be a JSON object or null, as a key is added to the copy; a "cards" entry it
  // already has is replaced by the list.
  out["cards"] = cards_;
  out_ << out.dump(2) << "\n";
}

}  // namespace tervolin::app
