// Storage: the settings of Setting.ini and the one pooled connection, and
// the table operations on them. The library keeps one; tests may make
// their own.
#ifndef TERVOLIN_STORAGE_STORAGE_H_
#define TERVOLIN_STORAGE_STORAGE_H_

#include "storage/db_conn.h"
#include "storage/db_settings.h"
#include "storage/store_if_absent.h"
#include "tervolin/cstring.h"
#include "tervolin/jing_param.h"
#include "tervolin/records.h"

namespace tervolin {

class Storage {
 public:
  // Reads Setting.ini of the current directory, once: until Reset.
  void LoadSettings();
  const DbSettings& settings() const { return settings_; }
  DbConn& conn() { return conn_; }

  // Well parameters of wellName from JingCS; never fails towards the caller.
  JingParam ReadJingCS(const CString& wellName);

  // Table dly. SavePacket returns 1 when stored or already there, else 0.
  int SavePacket(const GTDATA* packet, CString wellName);
  GTDLY* ReadPackets(const CString& statement);

  // Tables Figure and GTCureData.
  void SaveFigure(const GTDATA* packet, const Figure* card);
  void SaveCurve(const GTDATA* packet, const Figure* card);
  FigureS* ReadFigures(const CString& statement);

  // The step each Save above ends in, on the loaded settings.
  StoreOutcome StoreIfAbsent(const StoreTable& table, const StoreRow& row);

  // Forgets the loaded settings, so the next operation reads Setting.ini
  // again, and closes and drops every pooled connection.
  void Reset();

 private:
  DbSettings settings_;
  DbConn conn_;
};

}  // namespace tervolin

#endif  // TERVOLIN_STORAGE_STORAGE_H_
