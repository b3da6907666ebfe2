// Cards in and out of a field folder from Python: card exports read with
// the library's card import, cards stored along the host's road, and the
// pump cards table PumpCard holds.
#ifndef TERVOLIN_PYTHON_CARDS_IO_H_
#define TERVOLIN_PYTHON_CARDS_IO_H_

#include <map>
#include <string>
#include <utility>

#include "tervolin/pump_card.h"
#include "tervolin/status.h"

namespace tervolin::python {

// The rows of table PumpCard on a connection, by (well, time), UTF-8; for
// one well when well is not empty.
Result<std::map<std::pair<std::string, std::string>, PumpCardResult>> StoredPumpCards(
    const std::string& connection, const std::string& well);

}  // namespace tervolin::python

#endif  // TERVOLIN_PYTHON_CARDS_IO_H_
