// Owning pointers for what the library hands over: the public ones of
// tervolin/owned.h, so that a failed ASSERT leaks nothing.
#ifndef TERVOLIN_TESTS_TESTING_OWNED_H_
#define TERVOLIN_TESTS_TESTING_OWNED_H_

#include "tervolin/owned.h"

namespace tervolin::testing {

using tervolin::OwnedFigure;
using tervolin::OwnedFigureList;
using tervolin::OwnedPacketList;
using tervolin::OwnedReport;

}  // namespace tervolin::testing

#endif  // TERVOLIN_TESTS_TESTING_OWNED_H_
