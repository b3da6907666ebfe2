// Helpers the fuzz targets share: a check that stops the run with a message
// (libFuzzer and the replay program both report the abort with the input),
// and a scratch folder as the current directory for the files the library
// reads from there (GT.cfg, Setting.ini).
#ifndef TERVOLIN_TESTS_FUZZ_FUZZ_SUPPORT_H_
#define TERVOLIN_TESTS_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#define FUZZ_CHECK(cond, ...)                                                                   \
  do {                                                                                          \
    if (!(cond)) ::tervolin::fuzz::Fail(__FILE__, __LINE__, #cond, ::std::string(__VA_ARGS__)); \
  } while (0)

namespace tervolin::fuzz {

[[noreturn]] void Fail(const char* file, int line, const char* cond, const std::string& detail);

// Makes a fresh temporary folder the current directory, once per process;
// it is removed when the process exits normally.
void EnterScratchDir();

// Replaces the file name of the current directory with bytes.
void WriteFile(const char* name, std::string_view bytes);

inline std::string_view AsText(const uint8_t* data, size_t size) {
  return size == 0 ? std::string_view()
                   : std::string_view(reinterpret_cast<const char*>(data), size);
}

// Printable form of bytes for failure messages (non-printing bytes as \xNN).
std::string Escaped(std::string_view bytes);

}  // namespace tervolin::fuzz

#endif  // TERVOLIN_TESTS_FUZZ_FUZZ_SUPPORT_H_
