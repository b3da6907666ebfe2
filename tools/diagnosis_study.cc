// Study of the pump diagnosis over the field cards of the real-card folder:
// the condition split, the confidence distribution, and how often the
// condition changes when only an assumption of the well changes (rod size,
// plunger, damping, rate) or the loads get 1 % noise. A missing folder
// skips it. -v prints each card's condition under every variant; -t
// analyses the cards without well data as if the typical well were theirs
// (no assumption flags); -e NAME prints one card's evidence and -p NAME
// DIR draws its plots.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tervolin/image_dc.h"
#include "tervolin/pump_card.h"
#include "tervolin/pump_card_plot.h"
#include "tervolin/well_condition.h"
#include "testing/realcards.h"

namespace {

using tervolin::PumpCardInput;
using tervolin::PumpCardResult;
using tervolin::PumpCondition;

struct Variant {
  const char* name;
  std::function<void(PumpCardInput&, size_t card)> change;
};

// 1 % of the card's load range as normal noise, seeded by the card.
void AddNoise(PumpCardInput& in, size_t card) {
  const auto [lo, hi] = std::minmax_element(in.load_n.begin(), in.load_n.end());
  std::mt19937_64 rng(1000 + card);
  std::normal_distribution<double> normal(0, 0.01 * (*hi - *lo));
  for (double& f : in.load_n) f += normal(rng);
}

std::string Name(PumpCondition c) { return std::string(tervolin::PumpConditionName(c)); }

}  // namespace

int main(int argc, char** argv) {
  const std::vector<tervolin::testing::RealCard> cards = tervolin::testing::LoadRealCards();
  if (cards.empty()) {
    std::printf("diagnosis study: no real-card folder, skipped\n");
    return 0;
  }
  const bool trust = argc > 1 && std::strcmp(argv[1], "-t") == 0;
  if (trust) --argc, ++argv;
  const bool verbose = argc > 1 && std::strcmp(argv[1], "-v") == 0;
  const std::vector<Variant> variants = {
      {"base", [](PumpCardInput&, size_t) {}},
      {"rods 19 mm",
       [](PumpCardInput& in, size_t) {
         for (auto& r : in.rods) r.diameter_m = 0.019;
       }},
      {"rods 25 mm",
       [](PumpCardInput& in, size_t) {
         for (auto& r : in.rods) r.diameter_m = 0.025;
       }},
      {"plunger 44 mm", [](PumpCardInput& in, size_t) { in.plunger_diameter_m = 0.044; }},
      {"damping 0.05", [](PumpCardInput& in, size_t) { in.damping = 0.05; }},
      {"damping 0.2", [](PumpCardInput& in, size_t) { in.damping = 0.2; }},
      {"damping 0.3", [](PumpCardInput& in, size_t) { in.damping = 0.3; }},
      {"spm x1.2",
       [](PumpCardInput& in, size_t) {
         in.strokes_per_minute *= 1.2;
         for (double& t : in.time_s) t /= 1.2;
       }},
      {"load noise 1 %", AddNoise},
  };
  // results[variant][card]
  std::vector<std::vector<PumpCardResult>> results(variants.size());
  int refused = 0;
  std::vector<bool> usable(cards.size(), true);
  for (size_t v = 0; v < variants.size(); ++v) {
    for (size_t i = 0; i < cards.size(); ++i) {
      const auto& c = cards[i];
      tervolin::Result<PumpCardInput> in = tervolin::PumpCardInputFromFigure(
          tervolin::testing::RecordedCard(c), tervolin::testing::WellFor(c),
          tervolin::CardTiming::kEqualSteps);
      PumpCardResult r;
      if (in.ok()) {
        // A card without its well's data is analysed on a typical well.
        // (-t: taken as known, as a caller that does not say would).
        in->rods_assumed = in->pump_assumed = !c.well.has_value() && !trust;
        variants[v].change(*in, i);
        tervolin::Result<PumpCardResult> got = tervolin::ComputePumpCard(*in);
        if (got.ok()) r = *got;
        else if (v == 0) usable[i] = false;
      } else if (v == 0) {
        usable[i] = false;
      }
      results[v].push_back(r);
    }
  }
  for (bool u : usable) refused += !u;

  // The split and confidence, all cards and by folder.
  std::map<std::string, std::map<std::string, int>> split;  // folder -> condition -> n
  int bins[11] = {};
  int at_one = 0;
  for (size_t i = 0; i < cards.size(); ++i) {
    if (!usable[i]) continue;
    const PumpCardResult& r = results[0][i];
    ++split["all"][Name(r.condition)];
    ++split[cards[i].folder][Name(r.condition)];
    ++bins[std::min(10, static_cast<int>(r.confidence * 10))];
    at_one += r.confidence >= 0.995;
  }
  std::printf("%zu field cards, %d refused\n\nCondition split\n", cards.size(), refused);
  for (const auto& [folder, m] : split) {
    std::printf("  %-12s", folder.c_str());
    for (const auto& [name, n] : m) std::printf(" %s %d,", name.c_str(), n);
    std::printf("\n");
  }
  std::printf("\nConfidence distribution (%d at 1.00)\n", at_one);
  for (int b = 0; b < 10; ++b) {
    std::printf("  %.1f-%.1f%s %3d\n", b / 10.0, (b + 1) / 10.0, b == 9 ? "]" : ")",
                bins[b] + (b == 9 ? bins[10] : 0));
  }

  std::printf(
      "\nStability: share of cards whose condition changes against base (any change; from "
      "one named condition to another, unknown on neither side)\n");
  for (size_t v = 1; v < variants.size(); ++v) {
    int changed = 0, named = 0, n = 0;
    for (size_t i = 0; i < cards.size(); ++i) {
      if (!usable[i]) continue;
      ++n;
      const PumpCondition a = results[0][i].condition, b = results[v][i].condition;
      changed += a != b;
      named += a != b && a != PumpCondition::kUnknown && b != PumpCondition::kUnknown;
    }
    std::printf("  %-16s %3d of %3d  %5.1f %%   %3d  %5.1f %%\n", variants[v].name, changed, n,
                n ? 100.0 * changed / n : 0.0, named, n ? 100.0 * named / n : 0.0);
  }

  std::printf("\nCards with real well data\n");
  for (size_t i = 0; i < cards.size(); ++i) {
    if (!cards[i].well || !usable[i]) continue;
    const PumpCardResult& r = results[0][i];
    std::printf("  %s/%s: %s %.2f, fillage %.3f, fluid load %.1f kN\n", cards[i].folder.c_str(),
                cards[i].name.c_str(), Name(r.condition).c_str(), r.confidence, r.fillage,
                r.fluid_load_n / 1000);
  }
  // Where the pump card's downstroke sits against zero (where physics puts
  // it: the travelling valve open, the plunger carrying nothing), in
  // shares of the load span, and how far the fit moved the assumed rods.
  {
    int lifting = 0, within10 = 0, within20 = 0;
    std::vector<double> weight, stiffness;
    for (size_t i = 0; i < cards.size(); ++i) {
      if (!usable[i]) continue;
      const PumpCardResult& r = results[0][i];
      const double span = r.features.upstroke_load_n - r.features.downstroke_load_n;
      if (!(span > 0)) continue;
      ++lifting;
      const double off = std::fabs(r.features.downstroke_load_n) / span;
      within10 += off <= 0.1;
      within20 += off <= 0.2;
#ifndef STUDY_BEFORE
      if (r.rod_check.fitted && r.rod_check.assumed_weight_n > 0) {
        weight.push_back(r.rod_check.weight_n / r.rod_check.assumed_weight_n);
        stiffness.push_back(r.rod_check.stiffness_n_per_m / r.rod_check.assumed_stiffness_n_per_m);
      }
#endif
    }
    std::printf("\nDownstroke against zero: %d cards with a load span, %d within 10 %% of it, %d "
                "within 20 %%\n",
                lifting, within10, within20);
    auto quartiles = [](std::vector<double> v, const char* what) {
      if (v.empty()) return;
      std::sort(v.begin(), v.end());
      auto at = [&](double q) { return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))]; };
      std::printf("  %s fitted / assumed: min %.2f, quartiles %.2f %.2f %.2f, max %.2f (n %zu)\n", what,
                  v.front(), at(0.25), at(0.5), at(0.75), v.back(), v.size());
    };
    quartiles(weight, "rod weight");
    quartiles(stiffness, "rod stiffness");
  }
  // The week of la0024 (one well, times in the card names): its status
  // over the last day, as the well command and the viewer summarise it.
  {
    std::vector<tervolin::WellCardCondition> week;
    for (size_t i = 0; i < cards.size(); ++i) {
      if (cards[i].folder != "la0024" || !usable[i]) continue;
      std::tm tm{};
      if (!strptime(cards[i].name.c_str(), "%Y-%m-%dT%H:%M:%S", &tm)) continue;
      const PumpCardResult& r = results[0][i];
      tervolin::WellCardCondition c;
      c.time_s = static_cast<int64_t>(timegm(&tm));
      c.condition = r.condition;
      c.confidence = r.confidence;
#ifndef STUDY_BEFORE
      c.fillage = r.fillage;
#endif
      week.push_back(c);
    }
    tervolin::WellConditionOptions o;
    int64_t newest = 0;
    for (const auto& c : week) newest = std::max(newest, c.time_s);
    o.now_s = newest;
    const auto s = tervolin::SummarizeWellCondition(week, o);
    if (!week.empty() && s.ok()) {
      std::map<std::string, int> day;
      for (const auto& c : week) {
        if (c.time_s > newest - o.window_s) ++day[Name(c.condition)];
      }
      std::printf("\nla0024's last day:");
      for (const auto& [name, n] : day) std::printf(" %s %d,", name.c_str(), n);
      const std::time_t since = static_cast<std::time_t>(s->since_s);
      char when[32] = "-";
      if (s->since_s != 0) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", std::gmtime(&since));
      std::printf("\n  status: %s %d of %d, since %s\n", Name(s->leading).c_str(), s->leading_count,
                  s->window_cards, when);
#ifndef STUDY_BEFORE
      std::printf("  incomplete fill %s: %d of %d (fluid_pound %d, gas_interference %d), fillage %.2f to "
                  "%.2f, %d changes%s\n",
                  s->incomplete_fill_leads ? "leads" : "does not lead", s->incomplete_fill_count,
                  s->window_cards, s->fluid_pound_count, s->gas_interference_count,
                  s->fillage_start, s->fillage_end, s->changes,
                  s->flip_flopping ? ", flip-flopping" : "");
#endif
    }
  }
  // -p NAME DIR: the card's plot under every variant, DIR/<variant>.png.
  if (argc > 3 && std::strcmp(argv[1], "-p") == 0) {
    for (size_t i = 0; i < cards.size(); ++i) {
      if (cards[i].folder + "/" + cards[i].name != argv[2]) continue;
      for (size_t v = 0; v < variants.size(); ++v) {
        tervolin::Result<PumpCardInput> in = tervolin::PumpCardInputFromFigure(
            tervolin::testing::RecordedCard(cards[i]), tervolin::testing::WellFor(cards[i]),
            tervolin::CardTiming::kEqualSteps);
        if (!in.ok()) continue;
        variants[v].change(*in, i);
        const std::string file = std::string(argv[3]) + "/" + std::to_string(v) + ".png";
        auto dc = tervolin::ImageDC::Create(file, 641, 461);
        if (!dc.ok()) continue;
        tervolin::DrawPumpCardPlot(dc->get(), CRect(0, 0, 640, 460), *in, results[v][i]);
        (void)(*dc)->Finish();
      }
    }
  }
  // -e NAME: the evidence of one card under every variant.
  if (argc > 2 && std::strcmp(argv[1], "-e") == 0) {
    for (size_t i = 0; i < cards.size(); ++i) {
      if (cards[i].folder + "/" + cards[i].name != argv[2]) continue;
      for (size_t v = 0; v < variants.size(); ++v) {
        const PumpCardResult& r = results[v][i];
        std::printf("%-16s %s %.2f (runner-up %s %.2f) fillage %.3f:", variants[v].name,
                    Name(r.condition).c_str(), r.confidence, Name(r.runner_up).c_str(),
                    r.runner_up_confidence, r.fillage);
        for (const tervolin::PumpEvidence& e : r.evidence) {
          std::printf(" %.*s=%.3f", static_cast<int>(e.name.size()), e.name.data(), e.value);
        }
        std::printf("\n");
        if (std::getenv("STUDY_POINTS")) {
          for (const auto& q : r.points) std::printf("    %.3f %.0f\n", q.position_m, q.load_n);
        }
      }
    }
  }
  if (verbose) {
    std::printf("\nEvery card\n");
    for (size_t i = 0; i < cards.size(); ++i) {
      std::printf("  %s/%s %s", cards[i].folder.c_str(), cards[i].name.c_str(),
                  cards[i].label.c_str());
      for (size_t v = 0; v < variants.size(); ++v) {
        std::printf(" %s %.2f%s", Name(results[v][i].condition).c_str(),
                    results[v][i].confidence, v + 1 < variants.size() ? " |" : "");
      }
      std::printf(" fill %.2f\n", results[0][i].fillage);
    }
  }
  return 0;
}
