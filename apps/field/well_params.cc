// ReadWellParameters.
#include "field/well_params.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "field/wells_csv.h"

namespace tervolin::app {

Result<std::map<std::string, JingParam>> ReadWellParameters(Database& db) {
  std::string sql = "SELECT JingM";
  for (const std::string& c : ParameterColumns()) sql += ", " + c;
  sql += " FROM JingCS";
  Result<QueryResult> rows = db.Query(sql);
  if (!rows.ok()) return Status::Database("cannot read JingCS: " + rows.status().message());
  // Scale of each column into the record, in ParameterColumns() order.
  static constexpr double kScale[] = {1,    1e-3, 1e-3, 1, 1e6, 1, 1, 1, 1,    1,    1,    1, 1,
                                      1e-6, 1e-6, 1,    1, 1,   1, 1, 1, 1e-3, 1e-3, 1e-3, 1, 1};
  static constexpr float JingParam::*kFields[] = {
      nullptr,           &JingParam::Dp,   &JingParam::Dn,    &JingParam::Lp,   &JingParam::Pwh,
      &JingParam::Tjkwd, &JingParam::Smd,  &JingParam::Tyqmd, &JingParam::Yymd, &JingParam::Bo,
      &JingParam::Rp,    &JingParam::Vw,   &JingParam::Rs,    &JingParam::U1,   &JingParam::Ug,
      &JingParam::Hd,    &JingParam::H,    &JingParam::Z,     &JingParam::Gcd1, &JingParam::Gcd2,
      &JingParam::Gcd3,  &JingParam::Gzj1, &JingParam::Gzj2,  &JingParam::Gzj3, &JingParam::n,
      &JingParam::sl};
  static_assert(std::size(kScale) == 26 && std::size(kFields) == 26);
  std::map<std::string, JingParam> wells;
  for (const auto& row : rows->rows) {
    if (!row[0]) continue;
    JingParam p;
    bool usable = true;
    for (size_t i = 0; i < ParameterColumns().size() && usable; ++i) {
      const auto& v = row[i + 1];
      char* end = nullptr;
      errno = 0;
      const double x = v ? std::strtod(v->c_str(), &end) : NAN;
      usable = v && end != v->c_str() && std::isfinite(x);
      if (!usable) break;
      if (i == 0) {
        p.gjs = static_cast<int32_t>(x);
      } else {
        p.*kFields[i] = static_cast<float>(x * kScale[i]);
      }
    }
    if (usable) wells[*row[0]] = p;
  }
  return wells;
}

}  // namespace tervolin::app
