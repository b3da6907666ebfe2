// Reply: what a route answers, independent of the HTTP library.
#ifndef TERVOLIN_APPS_SERVE_REPLY_H_
#define TERVOLIN_APPS_SERVE_REPLY_H_

#include <memory>
#include <string>

#include "tervolin/status.h"

namespace tervolin::serve {

struct Reply {
  int status = 200;
  std::string content_type = "text/html; charset=utf-8";
  std::string body;
  bool cache = false;  // static files: may be cached by the browser
  // Static files: a hashed name never changes its content, so the browser
  // keeps it for a year; a plain name is checked again with its etag.
  bool immutable = false;
  std::string etag;                            // quoted, or empty
  std::shared_ptr<const std::string> gzipped;  // body compressed once, or null
};

// A short plain-text answer, e.g. TextReply(400, "bad well name").
Reply TextReply(int status, std::string message);
// The answer for a failed Status: 400 for bad input, 404 for what does
// not exist, 503 when the database cannot be read just now (locked, busy
// or unreachable: the next try may work), 500 for anything else.
Reply ErrorReply(const Status& status);

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_REPLY_H_
