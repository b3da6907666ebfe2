// Errors as values for Tervolin's C++ API (namespace tervolin). The legacy
// exports report through message boxes and the log; everything added beside
// them returns a Status, or a Result<T> that holds either a value or the
// Status that explains why there is none. Both must be looked at: they are
// [[nodiscard]]. Nothing here throws except the allocator.
#ifndef TERVOLIN_STATUS_H_
#define TERVOLIN_STATUS_H_

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace tervolin {

enum class ErrorCode {
  kOk = 0,
  kInvalidArgument,  // the caller's input cannot be used (bad value, bad row)
  kNotFound,         // a named thing (file, well, card) does not exist
  kIo,               // a file could not be read or written
  kDatabase,         // the database refused or failed an operation
  kBusy,             // a transient condition outlasted its wait
  kInternal,         // a fault of the library itself
  kResourceExhausted,  // the input is larger than a cap allows (the message names it)
  kUnavailable,        // the database (or another service) cannot be reached just now
  kAlreadyExists,      // a row or thing of that key is there already (another writer's)
};

// The outcome of an operation: ok, or a code with a message for a person
// (UTF-8).
class [[nodiscard]] Status {
 public:
  Status() = default;  // ok
  Status(ErrorCode code, std::string message) : code_(code), message_(std::move(message)) {}

  static Status Ok() { return Status(); }
  static Status InvalidArgument(std::string m) {
    return Status(ErrorCode::kInvalidArgument, std::move(m));
  }
  static Status NotFound(std::string m) { return Status(ErrorCode::kNotFound, std::move(m)); }
  static Status Io(std::string m) { return Status(ErrorCode::kIo, std::move(m)); }
  static Status Database(std::string m) { return Status(ErrorCode::kDatabase, std::move(m)); }
  static Status Busy(std::string m) { return Status(ErrorCode::kBusy, std::move(m)); }
  static Status Internal(std::string m) { return Status(ErrorCode::kInternal, std::move(m)); }
  static Status ResourceExhausted(std::string m) {
    return Status(ErrorCode::kResourceExhausted, std::move(m));
  }
  static Status Unavailable(std::string m) {
    return Status(ErrorCode::kUnavailable, std::move(m));
  }
  static Status AlreadyExists(std::string m) {
    return Status(ErrorCode::kAlreadyExists, std::move(m));
  }

  bool ok() const { return code_ == ErrorCode::kOk; }
  ErrorCode code() const { return code_; }
  const std::string& message() const { return message_; }

 private:
  ErrorCode code_ = ErrorCode::kOk;
  std::string message_;
};

// A value or the Status that explains its absence. A Result built from an
// ok Status is a misuse and holds an internal error instead. Reaching for
// the value of a Result that holds an error is a fault of the caller: it
// ends the process with the error's message on stderr.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}         // NOLINT: implicit by design
  Result(Status status) : status_(std::move(status)) {  // NOLINT
    if (status_.ok()) status_ = Status::Internal("result without a value");
  }

  bool ok() const { return value_.has_value(); }
  const Status& status() const { return status_; }
  const T& value() const& { return Checked(); }
  T& value() & { return Checked(); }
  T&& value() && { return std::move(Checked()); }
  const T* operator->() const { return &Checked(); }
  T* operator->() { return &Checked(); }
  const T& operator*() const& { return Checked(); }
  T& operator*() & { return Checked(); }

 private:
  const T& Checked() const {
    if (!value_) Fail();
    return *value_;
  }
  T& Checked() {
    if (!value_) Fail();
    return *value_;
  }
  [[noreturn]] void Fail() const {
    std::fprintf(stderr, "tervolin: the value of a Result that holds an error was used: %s\n",
                 status_.message().c_str());
    std::abort();
  }

  std::optional<T> value_;
  Status status_;
};

}  // namespace tervolin

#endif  // TERVOLIN_STATUS_H_
