// A card export as ReadCardExport takes it: the first byte picks the shape
// and whether the units are given, the rest is the file. Every card it
// gives is finite, in range and one the tables can take or refuse cleanly.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "tervolin/card_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t pick = data[0];
  const std::string_view text = tervolin::fuzz::AsText(data + 1, size - 1);
  tervolin::CardImportOptions o;
  o.shape = static_cast<tervolin::CardFileShape>(pick % 4);
  if (pick & 4) o.position_unit = static_cast<tervolin::PositionUnit>((pick >> 3) % 5);
  if (pick & 4) o.load_unit = static_cast<tervolin::LoadUnit>((pick >> 5) % 5);
  o.well = "W", o.time = "2026-01-01", o.strokes_per_minute = (pick & 128) ? 6 : 0;
  const tervolin::Result<tervolin::CardImport> r = tervolin::ReadCardExport(text, o);
  if (!r.ok()) {
    FUZZ_CHECK(!r.status().message().empty(), "an error without a message");
    return 0;
  }
  for (const tervolin::ImportedCard& c : r->cards) {
    const size_t n = c.position_m.size();
    FUZZ_CHECK(n >= 8 && n <= 1024 && c.load_n.size() == n, c.where + ": point count");
    FUZZ_CHECK(c.time_s.empty() || c.time_s.size() == n, c.where + ": times");
    FUZZ_CHECK(c.stroke_m >= tervolin::kMinImportStrokeM && c.stroke_m <= tervolin::kMaxImportStrokeM,
               c.where + ": stroke");
    for (size_t k = 0; k < n; ++k) {
      FUZZ_CHECK(std::isfinite(c.position_m[k]) && std::isfinite(c.load_n[k]),
                 c.where + ": not finite");
      FUZZ_CHECK(c.position_m[k] >= 0 && c.position_m[k] <= c.stroke_m + 1e-9,
                 c.where + ": position outside the travel");
    }
    const tervolin::Result<Figure> f = tervolin::FigureOfImportedCard(c);
    if (f.ok()) {
      FUZZ_CHECK(f->PointCount == static_cast<int>(n), c.where + ": figure points");
      for (int k = 0; k < f->PointCount; ++k) {
        FUZZ_CHECK(f->Points[k].W >= 0 && f->Points[k].W <= 1.0001f, c.where + ": W");
        FUZZ_CHECK(f->Points[k].F >= 0 && f->Points[k].F <= 65535, c.where + ": F");
      }
    }
    FUZZ_CHECK(tervolin::PacketOfImportedCard(c, 1).ok(), c.where + ": packet");
  }
  return 0;
}
