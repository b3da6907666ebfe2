// A stored card's text as the card reader takes it: the input is
// "<PointCount>\n<chongcheng>\n<p>", with PointCount read by the leading
// integer rule and kept within the card as the reader keeps it, chongcheng
// as any float text ("nan", "inf", "1e-45", "0x1p-149" included) and p the
// hexadecimal point text.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/leading_int.h"
#include "storage/card_text.h"
#include "storage/hex.h"
#include "tervolin/records.h"

namespace {

using tervolin::fuzz::Escaped;

std::string_view NextLine(std::string_view* rest) {
  const size_t end = rest->find('\n');
  const std::string_view line = rest->substr(0, end);
  rest->remove_prefix(end == std::string_view::npos ? rest->size() : end + 1);
  return line;
}

bool IsHexText(std::string_view text) {
  if (text.size() % 2 != 0) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view rest = tervolin::fuzz::AsText(data, size);
  const int points = std::clamp(tervolin::LeadingInt(NextLine(&rest)), 0, kMaxCardPoints);
  const std::string stroke_text(NextLine(&rest));
  const float chongcheng = std::strtof(stroke_text.c_str(), nullptr);
  const std::string_view hex = rest;
  const std::string where = "p \"" + Escaped(hex.substr(0, 64)) + "\"";

  std::vector<uint8_t> bytes{1, 2, 3};  // content the decoder must replace
  const bool ok = tervolin::HexToBytes(hex, &bytes);
  FUZZ_CHECK(ok == IsHexText(hex), where);
  if (!ok) {
    FUZZ_CHECK(bytes.empty(), where);
    return 0;  // the reader skips such a row
  }
  FUZZ_CHECK(bytes.size() == hex.size() / 2, where);
  std::string again;
  FUZZ_CHECK(
      tervolin::BytesToHex(bytes.data(), static_cast<int>(bytes.size()), &again) == !bytes.empty(),
      where);
  std::string upper(hex);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  FUZZ_CHECK(again == upper, where + " back as \"" + Escaped(again.substr(0, 64)) + "\"");

  // Exactly as many points as asked for, so a write past them is caught.
  std::vector<CardPoint> decoded(static_cast<size_t>(points));
  tervolin::DecodeCard(bytes, points, chongcheng, decoded.data());
  auto at = [&bytes](size_t i) -> unsigned { return i < bytes.size() ? bytes[i] : 0u; };
  const size_t n = static_cast<size_t>(points);
  for (size_t i = 0; i < n; ++i) {
    const float f = static_cast<float>(256 * at(2 * i) + at(2 * i + 1));
    FUZZ_CHECK(decoded[i].F == f, where + " point " + std::to_string(i) + " F " +
                                      std::to_string(decoded[i].F) + " expected " +
                                      std::to_string(f));
    if (chongcheng == 0.0f) FUZZ_CHECK(decoded[i].W == 0.0f, where);
  }

  // The loads survive being written out and read back.
  auto card = std::make_unique<Figure>();
  card->PointCount = points;
  card->chongcheng = chongcheng;
  std::copy(decoded.begin(), decoded.end(), card->Points);
  const std::string text = tervolin::EncodeCard(*card);
  FUZZ_CHECK(text.size() == 8 * n, where + " encoded length " + std::to_string(text.size()));
  std::vector<uint8_t> reread;
  FUZZ_CHECK(tervolin::HexToBytes(text, &reread), where);
  std::vector<CardPoint> round(n);
  tervolin::DecodeCard(reread, points, chongcheng, round.data());
  for (size_t i = 0; i < n; ++i) {
    FUZZ_CHECK(round[i].F == decoded[i].F, where + " point " + std::to_string(i) + " F " +
                                               std::to_string(decoded[i].F) + " came back as " +
                                               std::to_string(round[i].F));
  }
  return 0;
}
