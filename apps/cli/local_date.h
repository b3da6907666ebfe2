// Today's date on this host's clock, for what a file leaves undated.
#ifndef TERVOLIN_APPS_CLI_LOCAL_DATE_H_
#define TERVOLIN_APPS_CLI_LOCAL_DATE_H_

#include <string>

namespace tervolin::app {

// "YYYY-MM-DD", local time.
std::string LocalDate();

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_CLI_LOCAL_DATE_H_
