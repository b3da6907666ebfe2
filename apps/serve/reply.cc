// TextReply and ErrorReply.
#include "serve/reply.h"

namespace tervolin::serve {

// Turns a message or a failed Status into a plain-text reply: ErrorReply picks the HTTP status
// from the error code, and TextReply adds the closing newline and leaves the caching fields at
// their defaults, so the server sends it as no-store.
Reply TextReply(int status, std::string message) {
  Reply reply;
  reply.status = status;
  reply.content_type = "text/plain; charset=utf-8";
  reply.body = std::move(message) + "\n";
  return reply;
}

Reply ErrorReply(const Status& status) {
  switch (status.code()) {
    case ErrorCode::kInvalidArgument:
      return TextReply(400, status.message());
    case ErrorCode::kNotFound:
      return TextReply(404, status.message());
    case ErrorCode::kDatabase:
    case ErrorCode::kBusy:
    case ErrorCode::kUnavailable:
    case ErrorCode::kAlreadyExists:
    case ErrorCode::kIo: {
      // The backend's own words, on one short line.
      std::string why = status.message().substr(0, 160);
      // Each line break becomes one blank, so the length stays within the 160 bytes cut above.
      for (char& c : why) c = (c == '\n' || c == '\r') ? ' ' : c;
      return TextReply(503, "the database cannot be read just now (" + why + "); try again");
    }
    default:
      return TextReply(500, status.message());
  }
}

}  // namespace tervolin::serve
