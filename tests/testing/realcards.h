// Field cards for tests, validation runs and benchmarks, read from the
// real-card folder outside the repository (RealCardsDir). Everything here
// returns nothing when the folder is absent, so callers skip cleanly.
#ifndef TERVOLIN_TESTS_TESTING_REALCARDS_H_
#define TERVOLIN_TESTS_TESTING_REALCARDS_H_

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tervolin/exports.h"
#include "tervolin/jing_param.h"
#include "tervolin/records.h"
#include "testing/card_fixtures.h"

namespace tervolin::testing {

struct RealCard {
  std::string folder;             // source folder
  std::string name;               // file or card within it
  std::string label;              // "good", "bad" or empty
  std::vector<double> W;          // positions as recorded, any unit, time order
  std::vector<double> F;          // loads in hundredths of a kN
  double stroke_m = 0;            // stroke length
  double spm = 0;                 // stroke rate, 0 when unknown
  std::optional<JingParam> well;  // parameters, when the source gives them
};

// The one place the field cards are looked for: $TERVOLIN_REALCARDS when
// set, else the folder the build names (../shared/realcards beside the
// checkout). Null when it is not a folder.
std::optional<std::filesystem::path> RealCardsDir();

namespace realcards_detail {

inline std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::string field;
  std::istringstream in(text);
  while (std::getline(in, field, sep)) out.push_back(field);
  if (!text.empty() && text.back() == sep) out.emplace_back();
  return out;
}

inline std::vector<double> Numbers(const std::string& text) {
  std::vector<double> out;
  std::istringstream in(text);
  std::string token;
  while (in >> token) {
    char* end = nullptr;
    const double v = std::strtod(token.c_str(), &end);
    if (end != token.c_str()) out.push_back(v);
  }
  return out;
}

inline std::vector<double> CommaNumbers(const std::string& text) {
  std::vector<double> out;
  for (const std::string& t : Split(text, ',')) {
    if (t.empty()) continue;
    out.push_back(std::strtod(t.c_str(), nullptr));
  }
  return out;
}

inline void StrokeOf(const std::vector<double>& w, double* stroke) {
  const auto [lo, hi] = std::minmax_element(w.begin(), w.end());
  *stroke = w.empty() ? 0 : *hi - *lo;
}

constexpr double kKgfToHkn = 0.980665;   // hundredths of a kN per kgf
constexpr double kLbfToHkn = 0.4448222;  // per lbf

inline void LoadContest(const std::filesystem::path& dir, std::vector<RealCard>& out) {
  for (int i : {1, 2}) {
    std::ifstream in(dir / (std::to_string(i) + ".txt"));
    if (!in) continue;
    std::vector<std::vector<double>> lines;
    std::string line;
    while (std::getline(in, line)) {
      std::replace(line.begin(), line.end(), '\t', ' ');
      std::vector<double> v = Numbers(line);
      if (!v.empty()) lines.push_back(std::move(v));
    }
    if (lines.size() < 2) continue;
    RealCard c;
    c.folder = "contest2012";
    c.name = std::to_string(i) + ".txt";
    c.W = lines[0];
    for (double kn : lines[1]) c.F.push_back(kn * 100);
    c.F.resize(std::min(c.F.size(), c.W.size()));
    c.W.resize(c.F.size());
    StrokeOf(c.W, &c.stroke_m);
    JingParam w = ExampleWell();
    w.H = w.Lp;
    if (i == 1) {  // one 22 mm section to a 793 m pump, 70 mm bore
      c.spm = 7.6;
      w.gjs = 1;
      w.Gzj1 = 0.022f;
      w.Gcd1 = 792.5f;
      w.Lp = w.H = 793.0f;
      w.Dp = 0.070f;
    } else {  // three sections 25/22/19 mm to 1819.56 m, 44 mm bore
      c.spm = 4;
      w.gjs = 3;
      w.Gzj1 = 0.025f;
      w.Gzj2 = 0.022f;
      w.Gzj3 = 0.019f;
      w.Gcd1 = 523.61f;
      w.Gcd2 = 664.32f;
      w.Gcd3 = 618.35f;
      w.Lp = w.H = 1819.56f;
      w.Dp = 0.044f;
    }
    c.well = w;
    out.push_back(std::move(c));
  }
}

inline void LoadHomework(const std::filesystem::path& dir, std::vector<RealCard>& out) {
  for (const char* name : {"DK3.txt", "DK6.txt", "S22.txt"}) {
    std::ifstream in(dir / name);
    if (!in) continue;
    RealCard c;
    c.folder = "homework";
    c.name = name;
    std::string line;
    // DK3 is in kN; the others' unit is not stated, read as kgf.
    const double scale = std::string(name) == "DK3.txt" ? 100 : kKgfToHkn;
    while (std::getline(in, line)) {
      const std::vector<double> v = Numbers(line);
      if (v.size() < 2) continue;
      c.F.push_back(v[0] * scale);
      c.W.push_back(v[1]);
    }
    StrokeOf(c.W, &c.stroke_m);
    out.push_back(std::move(c));
  }
}

inline void LoadLa0024(const std::filesystem::path& dir, std::vector<RealCard>& out) {
  for (const char* name : {"ExportedDynaCards_2020-9-28.csv", "ExportedDynaCards_2020-10-2.csv"}) {
    std::ifstream in(dir / name);
    if (!in) continue;
    std::string line;
    std::getline(in, line);
    const std::vector<std::string> head = Split(line, '|');
    auto col = [&](const char* n) {
      return static_cast<int>(std::find(head.begin(), head.end(), n) - head.begin());
    };
    const int spm = col("SPM"), stroke = col("Stroke Length"), pos = col("Surface Positions"),
              load = col("Surface Loads"), time = col("Card Time");
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::vector<std::string> f = Split(line, '|');
      const int need = std::max({spm, stroke, pos, load, time});
      if (static_cast<int>(f.size()) <= need) continue;
      RealCard c;
      c.folder = "la0024";
      c.name = f[time];
      c.W = CommaNumbers(f[pos]);
      for (double lbf : CommaNumbers(f[load])) c.F.push_back(lbf * kLbfToHkn);
      c.F.resize(std::min(c.F.size(), c.W.size()));
      c.W.resize(c.F.size());
      c.spm = std::strtod(f[spm].c_str(), nullptr);
      c.stroke_m = std::strtod(f[stroke].c_str(), nullptr) * 0.0254;
      out.push_back(std::move(c));
    }
  }
}

inline void LoadWells107(const std::filesystem::path& dir, std::vector<RealCard>& out) {
  std::map<std::string, double> stroke_mm;
  {
    std::ifstream in(dir / "cards_index.csv");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      const std::vector<std::string> f = Split(line, ',');
      if (f.size() >= 6) stroke_mm[f[0]] = std::strtod(f[5].c_str(), nullptr);
    }
  }
  std::ifstream in(dir / "cards_long.csv");
  if (!in) return;
  std::string line;
  std::getline(in, line);
  std::map<std::string, size_t> index;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::vector<std::string> f = Split(line, ',');
    if (f.size() < 7) continue;
    auto [it, fresh] = index.emplace(f[0], out.size());
    if (fresh) {
      RealCard c;
      c.folder = "wells107";
      c.name = f[0];
      c.label = f[3];
      c.stroke_m = stroke_mm.count(f[0]) ? stroke_mm[f[0]] / 1000 : 0;
      out.push_back(std::move(c));
    }
    RealCard& c = out[it->second];
    c.W.push_back(std::strtod(f[5].c_str(), nullptr));
    c.F.push_back(std::strtod(f[6].c_str(), nullptr) * kKgfToHkn);
  }
}

}  // namespace realcards_detail

// Every card of the folder, in a fixed order; empty when it is absent.
inline std::vector<RealCard> LoadRealCards() {
  std::vector<RealCard> cards;
  const std::optional<std::filesystem::path> dir = RealCardsDir();
  if (!dir) return cards;
  realcards_detail::LoadContest(*dir / "contest2012", cards);
  realcards_detail::LoadHomework(*dir / "homework", cards);
  realcards_detail::LoadLa0024(*dir / "la0024", cards);
  realcards_detail::LoadWells107(*dir / "wells107", cards);
  return cards;
}

// The card as a terminal sends it: one word per sample (load code =
// hundredths of a kN / 16, one tick apart), starting at the bottom of the
// stroke, as the decoder takes the first point to be.
inline std::vector<unsigned short> CompressedWords(const RealCard& c) {
  std::vector<unsigned short> words;
  if (c.F.empty()) return words;
  const size_t start = static_cast<size_t>(std::min_element(c.W.begin(), c.W.end()) - c.W.begin());
  for (size_t k = 0; k < c.F.size(); ++k) {
    const double f = c.F[(start + k) % c.F.size()];
    const long code = std::clamp(std::lround(f / 16), 0L, 4095L);
    const unsigned hi = 0x40u | ((static_cast<unsigned>(code) >> 8) & 0x0Fu);
    const unsigned lo = static_cast<unsigned>(code) & 0xFFu;
    words.push_back(static_cast<unsigned short>((hi << 8) | lo));
  }
  return words;
}

// The decoded card, with its stroke (the analysis reads it from the card).
inline Figure DecodedCard(const RealCard& c) {
  std::vector<unsigned short> words = CompressedWords(c);
  Figure* decoded = ZipdataCode(words.data(), static_cast<int>(words.size()));
  Figure card = *decoded;
  FreeFigure(decoded);
  card.chongcheng = static_cast<float>(c.stroke_m);
  return card;
}

// The card with its recorded positions as fractions of the stroke, for
// comparison with the decoded one.
inline Figure RecordedCard(const RealCard& c) {
  Figure card = DecodedCard(c);
  if (c.W.empty()) return card;
  const auto [lo, hi] = std::minmax_element(c.W.begin(), c.W.end());
  const size_t start = static_cast<size_t>(lo - c.W.begin());
  const double span = *hi - *lo;
  for (int k = 0; k < card.PointCount; ++k) {
    const double w = c.W[(start + static_cast<size_t>(k)) % c.W.size()];
    card.Points[k].W = static_cast<float>(span > 0 ? (w - *lo) / span : 0);
  }
  return card;
}

// The well to analyse a card against: its own when the source gives one,
// else the fixtures' example well; rate and stroke are the card's (6 per
// minute when the source does not say).
inline JingParam WellFor(const RealCard& c) {
  JingParam w = c.well.value_or(ExampleWell());
  w.n = static_cast<float>(c.spm > 0 ? c.spm : 6.0);
  w.sl = static_cast<float>(c.stroke_m);
  return w;
}

}  // namespace tervolin::testing

#endif  // TERVOLIN_TESTS_TESTING_REALCARDS_H_
