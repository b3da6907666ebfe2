// LocalDate.
#include "cli/local_date.h"

#include <ctime>

namespace tervolin::app {

// Gives the current day in the machine's time zone; localtime_r fills a local struct, which keeps
// concurrent calls apart.
std::string LocalDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

}  // namespace tervolin::app
