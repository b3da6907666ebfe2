// The card import unit's entry points, one for each function of
// tervolin/card_import.h: src/interface wraps each as that public function.
// Contracts as there.
#ifndef TERVOLIN_IMPORT_API_H_
#define TERVOLIN_IMPORT_API_H_

#include <string_view>

#include "tervolin/card_import.h"

namespace tervolin::import {

std::string_view PositionUnitName(PositionUnit unit);
std::string_view LoadUnitName(LoadUnit unit);
Result<PositionUnit> PositionUnitFromName(std::string_view name);
Result<LoadUnit> LoadUnitFromName(std::string_view name);
double MetresPer(PositionUnit unit);
double NewtonsPer(LoadUnit unit);
std::string_view CardFileShapeName(CardFileShape shape);
Result<CardFileShape> CardFileShapeFromName(std::string_view name);
Result<CardColumn> CardColumnFromName(std::string_view name);
Result<CardImport> ReadCardExport(std::string_view text, const CardImportOptions& options);
Result<Figure> FigureOfImportedCard(const ImportedCard& card);
Result<GTDATA> PacketOfImportedCard(const ImportedCard& card, uint16_t address);

}  // namespace tervolin::import

#endif  // TERVOLIN_IMPORT_API_H_
