// The Python Card: one Figure with its well name and test time in UTF-8.
#ifndef TERVOLIN_PYTHON_CARD_H_
#define TERVOLIN_PYTHON_CARD_H_

#include <memory>
#include <string>

#include "tervolin/records.h"

namespace tervolin::python {

struct Card {
  std::unique_ptr<Figure> figure = std::make_unique<Figure>();  // 8 KB: on the heap
  std::string well;                                             // ID in UTF-8
  std::string time;                                             // RQ in UTF-8
};

// value rounded to decimals places as the command's JSON rounds it (no -0).
double Rounded(double value, int decimals);

}  // namespace tervolin::python

#endif  // TERVOLIN_PYTHON_CARD_H_
