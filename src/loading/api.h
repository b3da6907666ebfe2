// The loading unit's entry points, one for each function of
// tervolin/loading.h: src/interface wraps each as that public function.
// Contracts as there.
#ifndef TERVOLIN_LOADING_API_H_
#define TERVOLIN_LOADING_API_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tervolin/loading.h"

namespace tervolin::loading {

std::span<const RodGrade> RodGrades();
Result<double> RodGradeTensileStrength(std::string_view grade);
double RodWeightInAirNPerM(double diameter_m);
Result<PumpingUnit> ParseUnitDesignation(std::string_view designation);
Result<PumpingUnit> CatalogueUnit(std::string_view designation);
std::vector<std::string> CatalogueDesignations();
Result<UnitPosition> UnitPositionAt(const PumpingUnit& unit, double crank_angle_rad);
Result<Loading> ComputeLoading(const PumpCardInput& input, const PumpCardResult& pump,
                               const LoadingWell& well);

}  // namespace tervolin::loading

#endif  // TERVOLIN_LOADING_API_H_
