// What went wrong (or was assumed) for the cards of a run, told once per
// cause with its count and its first few cards instead of once per card:
// "no stroke rate: give --spm N or a rate column; not stored: 160 cards
// (cards.csv lines 2-201, lines 202-401, lines 402-601, ...)".
#ifndef TERVOLIN_APPS_CLI_CAUSE_SUMMARY_H_
#define TERVOLIN_APPS_CLI_CAUSE_SUMMARY_H_

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "cli/console.h"

namespace tervolin::app {

class CauseSummary {
 public:
  // every: list every card of a cause, not only its first few.
  explicit CauseSummary(bool every) : every_(every) {}

  // A card (named for people: "file line 3") that has this cause.
  void Add(const std::string& cause, const std::string& card);
  bool empty() const { return order_.empty(); }
  // How many causes, and how many cards of them.
  size_t causes() const { return order_.size(); }

  // One warning per cause, in the order the causes were first met.
  void Tell(const Console& console) const;

 private:
  static constexpr size_t kFirstCards = 3;
  bool every_;
  std::vector<std::string> order_;
  std::map<std::string, std::vector<std::string>> cards_;
};

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_CLI_CAUSE_SUMMARY_H_
