/*
 * Stops a fuzz run on a failed check and gives the process a temporary folder to work in.
 * EnterScratchDir keeps the folder's path in one static, which later calls test and the exit
 * handler reads. Relative names passed to WriteFile land there only once it has been entered. A
 * failed mkdtemp, chdir or write ends in Fail.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace tervolin::fuzz {
namespace {

std::filesystem::path& ScratchDir() {
  static std::filesystem::path dir;
  return dir;
}

void RemoveScratchDir() {
  std::error_code ec;
  if (!ScratchDir().empty()) std::filesystem::remove_all(ScratchDir(), ec);
}

}  // namespace

void Fail(const char* file, int line, const char* cond, const std::string& detail) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n%s\n", file, line, cond, detail.c_str());
  std::fflush(stderr);
  std::abort();
}

void EnterScratchDir() {
  if (!ScratchDir().empty()) return;
  std::string pattern = (std::filesystem::temp_directory_path() / "tervolin-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) Fail(__FILE__, __LINE__, "mkdtemp", pattern);
  ScratchDir() = pattern;
  // The static path was constructed before this registration, so it is destroyed only after the
  // handler has run. abort skips the handler, so a failed check leaves the folder behind.
  std::atexit(RemoveScratchDir);
  std::error_code ec;
  std::filesystem::current_path(ScratchDir(), ec);
  if (ec) Fail(__FILE__, __LINE__, "chdir", pattern);
}

void WriteFile(const char* name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Tested after close, so a failure in the final flush is caught too.
  if (!out) Fail(__FILE__, __LINE__, "write", name);
}

std::string Escaped(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    // Without the cast a negative char such as 0xCA would print as FFFFFFCA.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F && u != '\\') {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    }
  }
  return out;
}

}  // namespace tervolin::fuzz
