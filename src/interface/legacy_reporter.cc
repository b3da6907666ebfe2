// LegacyReporter.
#include "interface/legacy_reporter.h"

#include "config/log.h"
#include "platform/message_box.h"

namespace tervolin {
namespace {

class BoxAndLog final : public Reporter {
 public:
  void Box(const CString& text) override { ShowMessageBox(text); }
  void Log(const CString& title, const CString& text) override { WriteLog(title, text); }
};

}  // namespace

Reporter& LegacyReporter() {
  // Built on the first call, not at load, so the global Library's constructor in another file can
  // fetch it during static initialisation whatever the order.
  static BoxAndLog reporter;
  return reporter;
}

}  // namespace tervolin
