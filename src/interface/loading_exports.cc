// The loading's public functions (tervolin/loading.h): each calls the
// loading unit's entry point of the same name. They keep no state; only
// the allocator's exception leaves them.
#include "interface/guarded.h"
#include "loading/api.h"
#include "tervolin/loading.h"

namespace tervolin {
namespace {

constexpr const char* kWhat = "loading";

}  // namespace

std::span<const RodGrade> RodGrades() { return loading::RodGrades(); }

Result<double> RodGradeTensileStrength(std::string_view grade) {
  return Guarded(kWhat, [&] { return loading::RodGradeTensileStrength(grade); });
}

double RodWeightInAirNPerM(double diameter_m) { return loading::RodWeightInAirNPerM(diameter_m); }

Result<PumpingUnit> ParseUnitDesignation(std::string_view designation) {
  return Guarded(kWhat, [&] { return loading::ParseUnitDesignation(designation); });
}

Result<PumpingUnit> CatalogueUnit(std::string_view designation) {
  return Guarded(kWhat, [&] { return loading::CatalogueUnit(designation); });
}

std::vector<std::string> CatalogueDesignations() { return loading::CatalogueDesignations(); }

Result<UnitPosition> UnitPositionAt(const PumpingUnit& unit, double crank_angle_rad) {
  return Guarded(kWhat, [&] { return loading::UnitPositionAt(unit, crank_angle_rad); });
}

Result<Loading> ComputeLoading(const PumpCardInput& input, const PumpCardResult& pump,
                               const LoadingWell& well) {
  return Guarded(kWhat, [&] { return loading::ComputeLoading(input, pump, well); });
}

}  // namespace tervolin
