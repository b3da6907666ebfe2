// Reply: what a route answers, independent of the HTTP library.
#ifndef TERVOLIN_APPS_SERVE_REPLY_H_
#define TERVOLIN_APPS_SERVE_REPLY_H_

#include <string>

#include "tervolin/status.h"

namespace tervolin::serve {

struct Reply {
  int status = 200;
  std::string content_type = "text/html; charset=utf-8";
  std::string body;
  bool cache = false;  // static files: may be cached by the browser
};

// A short plain-text answer, e.g. TextReply(400, "bad well name").
Reply TextReply(int status, std::string message);
// The answer for a failed Status: 400 for bad input, 404 for what does
// not exist, 500 for the database, each with the status's message.
Reply ErrorReply(const Status& status);

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_REPLY_H_
