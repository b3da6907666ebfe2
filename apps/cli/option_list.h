// Option values that list several items: "600:25,400:22",
// "position,load,time".
#ifndef TERVOLIN_APPS_CLI_OPTION_LIST_H_
#define TERVOLIN_APPS_CLI_OPTION_LIST_H_

#include <string>
#include <vector>

namespace tervolin::app {

// The items of a comma-separated value, empty ones kept: "a,,b" is a, ""
// and b; an empty text is one empty item.
inline std::vector<std::string> OptionItems(const std::string& text) {
  std::vector<std::string> items;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    items.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return items;
}

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_CLI_OPTION_LIST_H_
