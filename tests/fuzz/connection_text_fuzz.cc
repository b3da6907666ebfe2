// The connection text of Setting.ini and the statement text the host hands
// to the reads: ParseConnectionText (and the pool key of what it accepts)
// and NumberPlaceholders over the same bytes.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_support.h"
#include "storage/db_backend.h"

namespace {

using tervolin::fuzz::Escaped;

void CheckConnectionText(std::string_view text) {
  const std::optional<tervolin::ConnectionInfo> info = tervolin::ParseConnectionText(text);
  if (!info) return;
  const std::string where = "text \"" + Escaped(text) + "\"";
  if (info->provider == tervolin::DbProvider::kSqlite) {
    FUZZ_CHECK(!info->data_source.empty(), where);
  }
  const std::string key = tervolin::PoolKey(*info);
  FUZZ_CHECK(!key.empty(), where);
}

void CheckPlaceholders(std::string_view sql) {
  int count = -1;
  const std::string out = tervolin::NumberPlaceholders(sql, &count);
  const std::string where = "sql \"" + Escaped(sql) + "\"";
  const long marks_in = std::count(sql.begin(), sql.end(), '?');
  const long marks_out = std::count(out.begin(), out.end(), '?');
  FUZZ_CHECK(count >= 0 && count == marks_in - marks_out,
             where + " count " + std::to_string(count) + " marks " + std::to_string(marks_in) +
                 " -> " + std::to_string(marks_out));
  // Each numbered mark grows by its digits; nothing else changes length.
  size_t grown = 0;
  for (int k = 1; k <= count; ++k) grown += std::to_string(k).size();
  FUZZ_CHECK(out.size() == sql.size() + grown, where + " out \"" + Escaped(out) + "\"");
  if (count == 0) FUZZ_CHECK(out == sql, where);
  if (count > 0) {
    FUZZ_CHECK(out.find("$" + std::to_string(count)) != std::string::npos, where);
  }
  int again = -1;
  tervolin::NumberPlaceholders(sql, nullptr);  // the count is optional
  FUZZ_CHECK(tervolin::NumberPlaceholders(sql, &again) == out && again == count, where);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = tervolin::fuzz::AsText(data, size);
  CheckConnectionText(text);
  CheckPlaceholders(text);
  return 0;
}
