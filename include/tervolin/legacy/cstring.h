// CString: the 8-bit text that crosses the library boundary by value.
//
// All texts the library hands out or takes in are GBK (code page 936) bytes.
// The class is header-only so that host and library share one definition;
// it holds a std::string and has plain value semantics.
#ifndef TERVOLIN_LEGACY_CSTRING_H_
#define TERVOLIN_LEGACY_CSTRING_H_

#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

class CString {
 public:
  CString() = default;
  CString(const char* text) : s_(text ? text : "") {}  // NOLINT: implicit like the host's
  CString(const char* bytes, size_t length) : s_(bytes, length) {}
  explicit CString(std::string bytes) : s_(std::move(bytes)) {}
  explicit CString(std::string_view bytes) : s_(bytes) {}

  // Number of bytes (not characters: a GBK character may take two).
  int GetLength() const { return static_cast<int>(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  const char* GetString() const { return s_.c_str(); }
  operator const char*() const { return s_.c_str(); }  // NOLINT
  const std::string& str() const { return s_; }

  // printf-style formatting; replaces the content.
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
  }
  void FormatV(const char* format, va_list args) {
    va_list again;
    va_copy(again, args);
    const int needed = std::vsnprintf(nullptr, 0, format, args);
    if (needed < 0) {
      va_end(again);
      s_.clear();
      return;
    }
    std::string out(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, again);
    va_end(again);
    out.resize(static_cast<size_t>(needed));
    s_ = std::move(out);
  }

  CString& operator+=(const CString& other) {
    s_ += other.s_;
    return *this;
  }
  CString& operator+=(const char* other) {
    if (other) s_ += other;
    return *this;
  }
  friend CString operator+(CString a, const CString& b) { return a += b; }
  friend CString operator+(CString a, const char* b) { return a += b; }
  friend CString operator+(const char* a, const CString& b) { return CString(a) += b; }

  friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
  friend bool operator==(const CString& a, const char* b) { return a.s_ == (b ? b : ""); }
  friend bool operator!=(const CString& a, const CString& b) { return a.s_ != b.s_; }
  friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
  friend bool operator<(const CString& a, const CString& b) { return a.s_ < b.s_; }

 private:
  std::string s_;
};

#endif  // TERVOLIN_LEGACY_CSTRING_H_
