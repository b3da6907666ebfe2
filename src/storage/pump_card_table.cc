// Table PumpCard: a card's pump card, stored once per well and time by the
// one store step the other tables use.
#include <cstdio>

#include "platform/gbk.h"
#include "storage/storage.h"
#include "storage/store_rows.h"

namespace tervolin {
namespace {

// Six significant digits: 1234.5678 becomes "1234.57" and 1234567 becomes "1.23457e+06".
CString Number(double v) {
  CString text;
  text.Format("%.6g", v);
  return text;
}

// Gives the store table an empty text where the packet table has its connect-failure message; it
// is static because a reference is returned.
const CString& NoBox() {
  static const CString none;
  return none;
}

}  // namespace

const StoreTable& PumpCardStore() {
  static const StoreTable table{
      &DbSettings::pDb, &NoBox, Gbk("SELECT ID FROM PumpCard WHERE RQ = ? AND ID = ?"),
      Gbk("INSERT INTO PumpCard (ID, RQ, GrossStroke, NetStroke, Fillage, FluidLoad, "
          "Displacement, Condition, Confidence, PointCount, p) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
          "?, ?)"),
      false};
  return table;
}

// Names, time and condition arrive as UTF-8 and are converted to GBK, the encoding DbConn takes.
// The lookup wants time before well, the insert well before time, and the eleven insert values
// must follow the column list of PumpCardStore.
StoreRow PumpCardStoreRow(const PumpCardRow& row) {
  const CString well(Utf8ToGbk(row.well_name));
  const CString time(Utf8ToGbk(row.test_time));
  CString count;
  count.Format("%d", row.point_count);
  return {{time, well},
          {well, time, Number(row.gross_stroke_m), Number(row.net_stroke_m), Number(row.fillage),
           Number(row.fluid_load_kn), Number(row.displacement_m3_per_day),
           CString(Utf8ToGbk(row.condition)), Number(row.confidence), count,
           CString(row.points_hex)},
          true};
}

// The outcome goes back as a Status that names the step that failed.
Status Storage::SavePumpCard(const PumpCardRow& row) {
  LoadSettings();
  const StoreAttempt attempt =
      TryStoreIfAbsent(conn_, settings_.pDb, PumpCardStore(), PumpCardStoreRow(row));
  switch (attempt.failure) {
    case StoreFailure::kNone:
      return Status::Ok();
    case StoreFailure::kConnect:
      return Status::Database("the database (pDb) cannot be reached");
    case StoreFailure::kLookup:
      return Status::Database("the PumpCard lookup failed");
    // Any failure other than connecting or looking up is reported as a failed insert, including a
    // kind added later.
    default:
      return Status::Database("the PumpCard insert failed");
  }
}

}  // namespace tervolin
