// The card import's public functions (tervolin/card_import.h): each calls
// the import unit's entry point of the same name. Only the allocator's
// exception leaves them; anything else thrown below becomes an internal
// error.
#include <new>

#include "import/api.h"
#include "tervolin/card_import.h"

namespace tervolin {
namespace {

template <typename F>
auto Guarded(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    return Status::Internal("the card import failed unexpectedly");
  }
}

}  // namespace

std::string_view PositionUnitName(PositionUnit unit) { return import::PositionUnitName(unit); }
std::string_view LoadUnitName(LoadUnit unit) { return import::LoadUnitName(unit); }
Result<PositionUnit> PositionUnitFromName(std::string_view name) {
  return Guarded([&] { return import::PositionUnitFromName(name); });
}
Result<LoadUnit> LoadUnitFromName(std::string_view name) {
  return Guarded([&] { return import::LoadUnitFromName(name); });
}
double MetresPer(PositionUnit unit) { return import::MetresPer(unit); }
double NewtonsPer(LoadUnit unit) { return import::NewtonsPer(unit); }
std::string_view CardFileShapeName(CardFileShape shape) {
  return import::CardFileShapeName(shape);
}
Result<CardFileShape> CardFileShapeFromName(std::string_view name) {
  return Guarded([&] { return import::CardFileShapeFromName(name); });
}
Result<CardColumn> CardColumnFromName(std::string_view name) {
  return Guarded([&] { return import::CardColumnFromName(name); });
}
Result<CardImport> ReadCardExport(std::string_view text, const CardImportOptions& options) {
  return Guarded([&] { return import::ReadCardExport(text, options); });
}
Result<Figure> FigureOfImportedCard(const ImportedCard& card) {
  return Guarded([&] { return import::FigureOfImportedCard(card); });
}
Result<GTDATA> PacketOfImportedCard(const ImportedCard& card, uint16_t address) {
  return Guarded([&] { return import::PacketOfImportedCard(card, address); });
}

}  // namespace tervolin
