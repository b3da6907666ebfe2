// A card's loading (tervolin/loading.h) under the names and in the units
// of the command's JSON (kN, MPa, kW, m, degrees), the figures rounded:
// the one home of that vocabulary, which the command, the viewer and the
// Python module's Loading.to_dict all give. Reentrant.
#ifndef TERVOLIN_LOADING_JSON_H_
#define TERVOLIN_LOADING_JSON_H_

#include <string>

#include "tervolin/loading.h"
#include "tervolin/visibility.h"

namespace tervolin {

// How a figure that is not a finite number is written: JSON's null, or
// the NaN / Infinity / -Infinity that JavaScript and Python read.
enum class NonFinite { kNull, kNamed };

// The loading as one JSON object (UTF-8), its keys in the order a reader
// meets them (rods, power, intake, torque). A number keeps its value
// exactly when read back.
TERVOLIN_EXPORT std::string LoadingJsonText(const Loading& loading,
                                            NonFinite non_finite = NonFinite::kNull);

}  // namespace tervolin

#endif  // TERVOLIN_LOADING_JSON_H_
