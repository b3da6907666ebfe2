// The pump card unit's entry points, one for each function of
// tervolin/pump_card.h: src/interface wraps each as that public function,
// and the unit calls these among themselves. Contracts as there.
#ifndef TERVOLIN_PUMP_API_H_
#define TERVOLIN_PUMP_API_H_

#include <string>
#include <string_view>
#include <vector>

#include "tervolin/pump_card.h"
#include "tervolin/well_condition.h"

namespace tervolin::pump {

// Lays out the route of a card through the unit: an input is built from a figure, from a well's
// measured series or from a simulated card, ComputePumpCard turns it into a result, and
// DiagnosePumpCard works on that result in place. Results convert to rows and back, and a summary
// takes the conditions of several cards. Steps that can fail return a Result; the others return
// plain values or nothing.
Result<PumpCardInput> PumpCardInputFromFigure(const Figure& card, const JingParam& well,
                                              CardTiming timing);
// The series are taken by value, so a caller done with its vectors can move them in.
Result<PumpCardInput> PumpCardInputFromWell(const JingParam& well, std::vector<double> position_m,
                                            std::vector<double> load_n, std::vector<double> time_s,
                                            double strokes_per_minute);
std::string_view PumpConditionName(PumpCondition condition);
Result<PumpCondition> PumpConditionFromName(std::string_view name);
Result<PumpCardResult> ComputePumpCard(const PumpCardInput& input);
void DiagnosePumpCard(const PumpDiagnosisInput& input, PumpCardResult* result);
void DiagnosePumpCard(double expected_fluid_load_n, double strokes_per_minute,
                      double plunger_diameter_m, PumpCardResult* result);
PumpCardRow PumpCardToRow(const PumpCardResult& result, std::string well_name,
                          std::string test_time);
Result<PumpCardResult> PumpCardFromRow(const PumpCardRow& row);
Result<PumpModel> TypicalPumpModel(PumpCondition condition, double rod_length_m);
Result<SimulatedCard> SimulateSurfaceCard(const SimulationInput& input);
PumpCardInput PumpCardInputFromSimulation(const SimulationInput& well, const SimulatedCard& card);
int PumpConditionSeverity(PumpCondition condition);
// The span only views the cards; the caller keeps them alive during the call.
Result<WellConditionSummary> SummarizeWellCondition(std::span<const WellCardCondition> cards,
                                                    const WellConditionOptions& options);

}  // namespace tervolin::pump

#endif  // TERVOLIN_PUMP_API_H_
