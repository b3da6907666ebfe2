// The card import's public functions (tervolin/card_import.h): each calls
// the import unit's entry point of the same name. Only the allocator's
// exception leaves them; anything else thrown below becomes an internal
// error.
#include "import/api.h"
#include "interface/guarded.h"
#include "tervolin/card_import.h"

namespace tervolin {
namespace {

constexpr const char* kWhat = "card import";

}  // namespace

std::string_view PositionUnitName(PositionUnit unit) { return import::PositionUnitName(unit); }
std::string_view LoadUnitName(LoadUnit unit) { return import::LoadUnitName(unit); }
Result<PositionUnit> PositionUnitFromName(std::string_view name) {
  return Guarded(kWhat, [&] { return import::PositionUnitFromName(name); });
}
Result<LoadUnit> LoadUnitFromName(std::string_view name) {
  return Guarded(kWhat, [&] { return import::LoadUnitFromName(name); });
}
double MetresPer(PositionUnit unit) { return import::MetresPer(unit); }
double NewtonsPer(LoadUnit unit) { return import::NewtonsPer(unit); }
std::string_view CardFileShapeName(CardFileShape shape) { return import::CardFileShapeName(shape); }
Result<CardFileShape> CardFileShapeFromName(std::string_view name) {
  return Guarded(kWhat, [&] { return import::CardFileShapeFromName(name); });
}
Result<CardColumn> CardColumnFromName(std::string_view name) {
  return Guarded(kWhat, [&] { return import::CardColumnFromName(name); });
}
Result<CardImport> ReadCardExport(std::string_view text, const CardImportOptions& options) {
  return Guarded(kWhat, [&] { return import::ReadCardExport(text, options); });
}
Result<Figure> FigureOfImportedCard(const ImportedCard& card) {
  return Guarded(kWhat, [&] { return import::FigureOfImportedCard(card); });
}
Result<GTDATA> PacketOfImportedCard(const ImportedCard& card, uint16_t address) {
  return Guarded(kWhat, [&] { return import::PacketOfImportedCard(card, address); });
}

}  // namespace tervolin
