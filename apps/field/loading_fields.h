// A card's loading (tervolin/loading.h) as the command and the viewer show
// it: JSON with the units in the names and a few lines of text.
#ifndef TERVOLIN_APPS_FIELD_LOADING_FIELDS_H_
#define TERVOLIN_APPS_FIELD_LOADING_FIELDS_H_

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tervolin/loading.h"
#include "tervolin/loading_data.h"

namespace tervolin::app {

// JSON of a loading: kN, MPa, kW, m and degrees, the figures rounded.
nlohmann::json LoadingJson(const Loading& loading);

// A few lines of text: each taper, compression, power, intake and torque.
std::string LoadingText(const Loading& loading);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_FIELD_LOADING_FIELDS_H_
