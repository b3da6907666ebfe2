// ReadJingCS: the parameters of one well from table JingCS.
#include "platform/gbk.h"
#include "platform/leading_int.h"
#include "storage/row_reader.h"
#include "storage/storage.h"
#include "storage/texts.h"

namespace tervolin {
namespace {

struct NumberColumn {
  const char* name;
  float JingParam::*field;
  float scale;  // multiplied in
  bool divide;  // scale divides instead
};

// In the order the columns are read; each is stored before the next is read.
constexpr NumberColumn kColumns[] = {
    {"Dp", &JingParam::Dp, 1000, true},     {"Bo", &JingParam::Bo, 1, false},
    {"Dn", &JingParam::Dn, 1000, true},     {"Gcd1", &JingParam::Gcd1, 1, false},
    {"Gcd2", &JingParam::Gcd2, 1, false},   {"Gcd3", &JingParam::Gcd3, 1, false},
    {"Gzj1", &JingParam::Gzj1, 1000, true}, {"Gzj2", &JingParam::Gzj2, 1000, true},
    {"Gzj3", &JingParam::Gzj3, 1000, true}, {"H", &JingParam::H, 1, false},
    {"Hd", &JingParam::Hd, 1, false},       {"Lp", &JingParam::Lp, 1, false},
    {"n", &JingParam::n, 1, false},         {"Pwh", &JingParam::Pwh, 1000000, false},
    {"Rp", &JingParam::Rp, 1, false},       {"Rs", &JingParam::Rs, 1, false},
    {"sl", &JingParam::sl, 1, false},       {"Smd", &JingParam::Smd, 1, false},
    {"Tjkwd", &JingParam::Tjkwd, 1, false}, {"Tyqmd", &JingParam::Tyqmd, 1, false},
    {"U1", &JingParam::U1, 1000000, true},  {"Ug", &JingParam::Ug, 1000000, true},
    {"Vw", &JingParam::Vw, 1, false},       {"Yymd", &JingParam::Yymd, 1, false},
    {"Z", &JingParam::Z, 1, false},
};

}  // namespace

void ReadJingCSRow(const DbConn& conn, JingParam* record) {
  conn.GetText("RQ");
  record->gjs = LeadingInt(conn.GetText("gjs").str());
  for (const NumberColumn& column : kColumns) {
    const float value = conn.GetNumber(column.name);
    record->*column.field = column.divide ? value / column.scale : value * column.scale;
  }
}

JingParam Storage::ReadJingCS(const CString& wellName, bool* reached) {
  LoadSettings();
  JingParam record{};
  static const CString kSelect = Gbk("SELECT * FROM JingCS WHERE JingM = ?");
  // Reported in the log only: the analysis goes on with what it has.
  const ReadEnd end = ReadRows(
      conn_, settings_.pDb, kSelect, {wellName}, {nullptr, false}, [&record](DbConn& conn) {
        // A row that fails part-way keeps what it stored.
        conn.GetText("JingM");
        ReadJingCSRow(conn, &record);
      });
  if (reached != nullptr) {
    *reached = end != ReadEnd::kConnectFailed && end != ReadEnd::kStatementFailed;
  }
  return record;
}

}  // namespace tervolin
