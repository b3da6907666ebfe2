// The pump card's public functions (tervolin/pump_card.h, pump_card_plot.h):
// each calls the pump unit's entry point of the same name, or the render
// unit's chart. They keep no state. Only the allocator's exception leaves
// them; anything else thrown below becomes an internal error where the
// function returns a Result, and ends the drawing of the chart.
#include <new>
#include <utility>

#include "interface/guarded.h"
#include "pump/api.h"
#include "render/pump_card_chart.h"
#include "tervolin/gbk.h"
#include "tervolin/pump_card.h"
#include "tervolin/pump_card_plot.h"

namespace tervolin {
namespace {

constexpr const char* kWhat = "pump card";

}  // namespace

Result<PumpCardInput> PumpCardInputFromFigure(const Figure& card, const JingParam& well,
                                              CardTiming timing) {
  return Guarded(kWhat, [&] { return pump::PumpCardInputFromFigure(card, well, timing); });
}

Result<PumpCardInput> PumpCardInputFromWell(const JingParam& well, std::vector<double> position_m,
                                            std::vector<double> load_n, std::vector<double> time_s,
                                            double strokes_per_minute) {
  return Guarded(kWhat, [&] {
    return pump::PumpCardInputFromWell(well, std::move(position_m), std::move(load_n),
                                       std::move(time_s), strokes_per_minute);
  });
}

std::string_view PumpConditionName(PumpCondition condition) {
  return pump::PumpConditionName(condition);
}

Result<PumpCondition> PumpConditionFromName(std::string_view name) {
  return Guarded(kWhat, [&] { return pump::PumpConditionFromName(name); });
}

Result<PumpCardResult> ComputePumpCard(const PumpCardInput& input) {
  return Guarded(kWhat, [&] { return pump::ComputePumpCard(input); });
}

void DiagnosePumpCard(const PumpDiagnosisInput& input, PumpCardResult* result) {
  if (result != nullptr) pump::DiagnosePumpCard(input, result);
}

void DiagnosePumpCard(double expected_fluid_load_n, double strokes_per_minute,
                      double plunger_diameter_m, PumpCardResult* result) {
  if (result != nullptr) {
    pump::DiagnosePumpCard(expected_fluid_load_n, strokes_per_minute, plunger_diameter_m, result);
  }
}

PumpCardRow PumpCardToRow(const PumpCardResult& result, std::string well_name,
                          std::string test_time) {
  return pump::PumpCardToRow(result, std::move(well_name), std::move(test_time));
}

Result<PumpCardResult> PumpCardFromRow(const PumpCardRow& row) {
  return Guarded(kWhat, [&] { return pump::PumpCardFromRow(row); });
}

Result<PumpModel> TypicalPumpModel(PumpCondition condition, double rod_length_m) {
  return Guarded(kWhat, [&] { return pump::TypicalPumpModel(condition, rod_length_m); });
}

Result<SimulatedCard> SimulateSurfaceCard(const SimulationInput& input) {
  return Guarded(kWhat, [&] { return pump::SimulateSurfaceCard(input); });
}

PumpCardInput PumpCardInputFromSimulation(const SimulationInput& well, const SimulatedCard& card) {
  return pump::PumpCardInputFromSimulation(well, card);
}

void DrawPumpCardPlot(CDC* dc, CRect rect, const PumpCardInput& surface,
                      const PumpCardResult& pump) {
  DrawPumpCardPlot(dc, rect, surface, pump, PumpCardPlotOptions());
}

void DrawPumpCardPlot(CDC* dc, CRect rect, const PumpCardInput& surface, const PumpCardResult& pump,
                      const PumpCardPlotOptions& options) {
  if (dc == nullptr) return;
  try {
    DrawPumpCardChart(*dc, rect, surface, pump, CString(Utf8ToGbk(options.heading)));
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    // A host surface that throws ends the drawing; nothing else to undo.
  }
}

}  // namespace tervolin
