// Table CardLoading: a card's loading figures, stored beside its pump card
// by the same store step, in the same transaction.
#include <cstdio>
#include <optional>

#include "platform/gbk.h"
#include "storage/store_rows.h"

namespace tervolin {
namespace {

// An absent figure is bound as "" and stored as NULL (see the insert).
CString Number(const std::optional<double>& v) {
  if (!v) return CString();
  CString text;
  text.Format("%.6g", *v);
  return text;
}

const CString& NoBox() {
  static const CString none;
  return none;
}

}  // namespace

const StoreTable& CardLoadingStore() {
  // Every figure is bound as text: NULLIF makes "" NULL, the cast a number
  // on both backends.
  static const StoreTable table{
      &DbSettings::pDb, &NoBox, Gbk("SELECT ID FROM CardLoading WHERE RQ = ? AND ID = ?"),
      Gbk("INSERT INTO CardLoading (ID, RQ, GoodmanLoading, GoodmanTaper, BottomMinLoad, "
          "CompressionLength, PolishedRodPower, PumpPower, IntakePressure, FluidLevel, "
          "DepthToFluid, PeakTorque, GearboxLoading, CounterbalanceChange, Assumed) VALUES (?, ?, "
          "CAST(NULLIF(?, '') AS double precision), CAST(NULLIF(?, '') AS integer), "
          "CAST(NULLIF(?, '') AS double precision), CAST(NULLIF(?, '') AS double precision), "
          "CAST(NULLIF(?, '') AS double precision), CAST(NULLIF(?, '') AS double precision), "
          "CAST(NULLIF(?, '') AS double precision), CAST(NULLIF(?, '') AS double precision), "
          "CAST(NULLIF(?, '') AS double precision), CAST(NULLIF(?, '') AS double precision), "
          "CAST(NULLIF(?, '') AS double precision), CAST(NULLIF(?, '') AS double precision), ?)"),
      false};
  return table;
}

StoreRow CardLoadingStoreRow(const CardLoadingRow& row) {
  const CString well(Utf8ToGbk(row.well_name));
  const CString time(Utf8ToGbk(row.test_time));
  CString taper;
  if (row.goodman_taper) taper.Format("%d", *row.goodman_taper);
  return {{time, well},
          {well, time, Number(row.goodman_loading), taper, Number(row.bottom_min_load_kn),
           Number(row.compression_length_m), Number(row.polished_rod_power_kw),
           Number(row.pump_power_kw), Number(row.intake_pressure_mpa), Number(row.fluid_level_m),
           Number(row.depth_to_fluid_m), Number(row.peak_torque_knm), Number(row.gearbox_loading),
           Number(row.counterbalance_change), CString(Utf8ToGbk(row.assumed))},
          true};
}

}  // namespace tervolin
