// ASCII lower case, for names the command takes in any case.
#ifndef TERVOLIN_APPS_CLI_LOWER_CASE_H_
#define TERVOLIN_APPS_CLI_LOWER_CASE_H_

#include <cctype>
#include <string>

namespace tervolin::app {

inline std::string LowerCase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_CLI_LOWER_CASE_H_
