// DbTable: the table operations on the process-wide settings and connection.
#ifndef TERVOLIN_STORAGE_DATABASE_H_
#define TERVOLIN_STORAGE_DATABASE_H_

#include "tervolin/jing_param.h"
#include "tervolin/cstring.h"
#include "tervolin/records.h"

namespace tervolin {

// Holds no data; every instance works on the one DbSettings and DbConn.
class DbTable {
 public:
  virtual ~DbTable() = default;

  // Reads Setting.ini once per process.
  void LoadSettings();

  // Well parameters of wellName from JingCS; never fails towards the caller.
  JingParam ReadJingCS(const CString& wellName);

  // Table dly. SavePacket returns 1 when stored or already there, else 0.
  int SavePacket(const GTDATA* packet, CString wellName);
  GTDLY* ReadPackets(const CString& statement);

  // Tables Figure and GTCureData.
  void SaveFigure(const GTDATA* packet, const Figure* card);
  void SaveCurve(const GTDATA* packet, const Figure* card);
  FigureS* ReadFigures(const CString& statement);
};

// Forgets the loaded settings, so the next operation reads Setting.ini
// again, and closes and drops every pooled connection.
void ResetStorageForTesting();

}  // namespace tervolin

#endif  // TERVOLIN_STORAGE_DATABASE_H_
