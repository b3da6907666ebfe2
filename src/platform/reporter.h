// Reporter: where the library's notices go, handed down to the code that
// makes them (the storage connection, the analysis) instead of reached
// for. The exports hand in the legacy one (src/interface: the modal
// message box and log.txt); the C++ API hands in a collecting or a null
// one, so its calls show nothing. Texts are GBK.
#ifndef TERVOLIN_PLATFORM_REPORTER_H_
#define TERVOLIN_PLATFORM_REPORTER_H_

#include <utility>
#include <vector>

#include "tervolin/cstring.h"

namespace tervolin {

class Reporter {
 public:
  // A message box for the user; returns when it has been shown.
  virtual void Box(const CString& text) = 0;
  // An entry of the failure log: a title and its text.
  virtual void Log(const CString& title, const CString& text) = 0;

 protected:
  ~Reporter() = default;
};

// A null reporter stands for "report nothing".
inline void ReportBox(Reporter* reporter, const CString& text) {
  if (reporter != nullptr) reporter->Box(text);
}
inline void ReportLog(Reporter* reporter, const CString& title, const CString& text) {
  if (reporter != nullptr) reporter->Log(title, text);
}

// Keeps what it is told, in order, for its owner to look at or pass on.
class CollectingReporter final : public Reporter {
 public:
  void Box(const CString& text) override { boxes_.push_back(text); }
  void Log(const CString& title, const CString& text) override { logs_.emplace_back(title, text); }

  const std::vector<CString>& boxes() const { return boxes_; }
  const std::vector<std::pair<CString, CString>>& logs() const { return logs_; }

  void Clear() {
    boxes_.clear();
    logs_.clear();
  }

  // Hands the boxes on to another reporter, in order, and forgets them.
  void PassBoxesTo(Reporter* other) {
    for (const CString& box : boxes_) ReportBox(other, box);
    boxes_.clear();
  }

 private:
  std::vector<CString> boxes_;
  std::vector<std::pair<CString, CString>> logs_;
};

}  // namespace tervolin

#endif  // TERVOLIN_PLATFORM_REPORTER_H_
