// analyse: the analysis of one card against its well (tervolin::Analyse).
#include "tervolin/analysis.h"

#include "bind.h"
#include "card.h"
#include "well.h"

namespace tervolin::python {

// Gives Python the analysis of one card: a read-only result class and the function analyse that
// returns it. A call takes the Figure the Card holds, has WellOf turn the well argument into a
// JingParam and runs Analyse on the two. Unwrap raises when the library reports a bad status; a
// card the analysis refuses comes back as an ordinary result with refused set.
void BindAnalysis(py::module_& m) {
  py::class_<CardAnalysis>(m, "Analysis",
                           "What the analysis of one card gives, in single precision as a "
                           "stored card holds it.")
      .def_readonly("theoretical_m3_per_day", &CardAnalysis::theoretical_m3_per_day,
                    "The pump's theoretical displacement (llcl).")
      .def_readonly("production_m3_per_day", &CardAnalysis::production_m3_per_day,
                    "The production the card shows (cl).")
      .def_readonly("efficiency", &CardAnalysis::efficiency,
                    "production / theoretical, 0 when theoretical <= 0 (bx).")
      .def_readonly("refused", &CardAnalysis::refused,
                    "The analysis could not use the card; production is then 0.")
      .def_readonly("refusal", &CardAnalysis::refusal, "Why, when refused; else empty.")
      .def("__repr__", [](const CardAnalysis& a) {
        // The format method is Python's own, so {:g} gives six significant digits: 12.3456789
        // reads 12.3457.
        std::string text =
            py::str(
                "Analysis(theoretical_m3_per_day={:g}, production_m3_per_day={:g}, "
                "efficiency={:g}")
                .format(a.theoretical_m3_per_day, a.production_m3_per_day, a.efficiency)
                .cast<std::string>();
        // The format text above leaves the bracket open so that the refusal can go inside it.
        if (a.refused) text += ", refused: " + a.refusal;
        return text + ")";
      });

  m.def(
      "analyse",
      [](const Card& card, py::handle well) {
        const JingParam w = WellOf(well);
        return Unwrap(Analyse(*card.figure, w));
      },
      py::arg("card"), py::arg("well"),
      "Analyses a card against its well (a Well or a dict of its fields): the figures GTCL_DLL "
      "writes into a card, bit for bit, without storing anything. The card's stroke and spm are "
      "used where above 0, else the well's sl and n.");
}

}  // namespace tervolin::python
