// Which cards a command works on: the library's filter of
// Database::ReadCards, whose values reach the database as bound values.
#ifndef TERVOLIN_APPS_FIELD_CARD_FILTER_H_
#define TERVOLIN_APPS_FIELD_CARD_FILTER_H_

#include "tervolin/database.h"

namespace tervolin::app {

// {well, from, to} as the user typed them; empty parts select everything.
using CardFilter = tervolin::CardFilter;

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_FIELD_CARD_FILTER_H_
