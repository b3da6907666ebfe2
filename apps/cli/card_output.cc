// CardPrinter.
#include "cli/card_output.h"

#include <algorithm>
#include <cstdio>

#include "tervolin/gbk.h"

namespace tervolin::app {
namespace {

std::string Fixed(double v, int decimals) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

std::string CsvField(const std::string& s) {
  if (s.find_first_of(",\"\n\r") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string Pad(std::string s, size_t width, bool right) {
  if (s.size() >= width) return s;
  return right ? std::string(width - s.size(), ' ') + s : s + std::string(width - s.size(), ' ');
}

}  // namespace

CardLine LineOfCard(const Figure& card) {
  CardLine line;
  line.well = GbkToUtf8(card.ID.str());
  line.time = GbkToUtf8(card.RQ.str());
  line.stroke = card.chongcheng;
  line.rate = card.chongci;
  line.theoretical = card.llcl;
  line.production = card.cl;
  line.efficiency = card.bx;
  const int n = std::clamp(card.PointCount, 0, kMaxCardPoints);
  line.points.assign(card.Points, card.Points + n);
  return line;
}

CardPrinter::CardPrinter(std::ostream& out, OutputFormat format, size_t well_width)
    : out_(out), format_(format), well_width_(std::max<size_t>(well_width, 4)) {}

void CardPrinter::Print(const CardLine& c) {
  const std::string fillage = c.fillage ? Fixed(*c.fillage, 2) : "";
  if (format_ == OutputFormat::kJson) {
    nlohmann::json j = {
        {"well", c.well},
        {"time", c.time},
        {"stroke_m", c.stroke},
        {"rate_spm", c.rate},
        {"theoretical_m3d", c.theoretical},
        {"production_m3d", c.production},
        {"efficiency", c.efficiency},
        {"fillage", c.fillage ? nlohmann::json(*c.fillage) : nlohmann::json()},
        {"condition", c.condition.empty() ? nlohmann::json() : nlohmann::json(c.condition)},
        {"result", c.result}};
    if (c.with_points) {
      nlohmann::json points = nlohmann::json::array();
      for (const CardPoint& p : c.points) points.push_back({p.W * c.stroke, p.F / 100.0});
      j["points"] = points;
    }
    cards_.push_back(std::move(j));
    return;
  }
  if (format_ == OutputFormat::kCsv) {
    if (!header_done_) {
      out_ << "well,time,stroke_m,rate_spm,theoretical_m3d,production_m3d,efficiency,fillage,"
              "condition,result"
           << (c.with_points ? ",points" : "") << "\n";
      header_done_ = true;
    }
    out_ << CsvField(c.well) << "," << c.time << "," << Fixed(c.stroke, 2) << ","
         << Fixed(c.rate, 2) << "," << Fixed(c.theoretical, 2) << "," << Fixed(c.production, 2)
         << "," << Fixed(c.efficiency, 3) << "," << fillage << "," << c.condition << ","
         << CsvField(c.result);
    if (c.with_points) {
      // position_m:load_kN pairs separated by blanks.
      std::string points;
      for (const CardPoint& p : c.points) {
        if (!points.empty()) points += ' ';
        points += Fixed(p.W * c.stroke, 4) + ":" + Fixed(p.F / 100.0, 2);
      }
      out_ << "," << points;
    }
    out_ << "\n";
    return;
  }
  if (!header_done_) {
    out_ << Pad("well", well_width_, false)
         << "  time                 stroke  rate   theory    prod.  effic.  fill  condition"
            "          result\n";
    header_done_ = true;
  }
  out_ << Pad(c.well, well_width_, false) << "  " << Pad(c.time, 19, false) << "  "
       << Pad(Fixed(c.stroke, 2), 6, true) << " " << Pad(Fixed(c.rate, 2), 5, true) << " "
       << Pad(Fixed(c.theoretical, 2), 8, true) << " " << Pad(Fixed(c.production, 2), 8, true)
       << " " << Pad(Fixed(c.efficiency, 3), 7, true) << " "
       << Pad(fillage.empty() ? "-" : fillage, 5, true) << "  "
       << Pad(c.condition.empty() ? "-" : c.condition, 18, false) << " " << c.result << "\n";
}

void CardPrinter::Finish(const nlohmann::json& summary) {
  if (format_ != OutputFormat::kJson) return;
  nlohmann::json out = summary;
  out["cards"] = cards_;
  out_ << out.dump(2) << "\n";
}

}  // namespace tervolin::app
