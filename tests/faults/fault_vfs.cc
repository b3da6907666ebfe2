// The fault-injecting VFS: a shim file over the default VFS's file whose
// xWrite, xTruncate and xSync consult one process-wide countdown.
#include "fault_vfs.h"

#include <sqlite3.h>

#include <cstring>

namespace tervolin::testing {
namespace {

// Puts a thin layer between SQLite and the platform's own file code. Open pairs each SQLite file
// handle with a real one and hands SQLite the kMethods table. From there Write, Truncate and Sync
// ask Fails before forwarding, and the other calls go straight through. All open files share
// g_state, so writes to a database and to its journal run up the same count. InstallFaultVfs has
// to come before the connections under test, since it sets g_real, which Open and the other
// VFS-level functions forward to.
struct State {
  bool armed = false;
  DiskFault fault = DiskFault::kFullOnWrite;
  int after = 0;
  int count = 0;
  bool fired = false;
};
State g_state;

sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs;

// SQLite hands back a pointer to base, and Real casts it to the whole struct, so base must stay
// the first member.
struct FaultFile {
  sqlite3_file base;
  sqlite3_file* real;  // follows this struct in the same allocation
};

sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<FaultFile*>(f)->real; }

// Whether this operation of the kind is to fail.
bool Fails(bool sync) {
  // While disarmed nothing is counted, so the count and the fired flag keep the values they had
  // when DisarmDiskFault was called.
  if (!g_state.armed) return false;
  const bool is_sync_fault = g_state.fault == DiskFault::kIoOnSync;
  if (sync != is_sync_fault) return false;
  // With after = 3 the first two matching operations pass and the third fails. The count goes on
  // rising past after, so later ones fail too. Operations of the other kind have already returned
  // above and do not advance it.
  if (++g_state.count < g_state.after) return false;
  g_state.fired = true;
  return true;
}

// Serves both writes and truncates. Fails(false) is never true for kIoOnSync, so only the two
// write faults reach this choice.
int WriteError() {
  return g_state.fault == DiskFault::kFullOnWrite ? SQLITE_FULL : SQLITE_IOERR_WRITE;
}

int Close(sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); }
int Read(sqlite3_file* f, void* p, int n, sqlite3_int64 off) {
  return Real(f)->pMethods->xRead(Real(f), p, n, off);
}
int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 off) {
  if (Fails(false)) return WriteError();
  return Real(f)->pMethods->xWrite(Real(f), p, n, off);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  if (Fails(false)) return WriteError();
  return Real(f)->pMethods->xTruncate(Real(f), size);
}
int Sync(sqlite3_file* f, int flags) {
  if (Fails(true)) return SQLITE_IOERR_FSYNC;
  return Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
  return Real(f)->pMethods->xFileSize(Real(f), size);
}
int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) {
  return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
  return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) {
  return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** p) {
  return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, p);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int remove) { return Real(f)->pMethods->xShmUnmap(Real(f), remove); }

// Version 2: no memory-mapped reads, so every read goes through xRead.
const sqlite3_io_methods kMethods = {
    2,
    Close,
    Read,
    Write,
    Truncate,
    Sync,
    FileSize,
    Lock,
    Unlock,
    CheckReservedLock,
    FileControl,
    SectorSize,
    DeviceCharacteristics,
    ShmMap,
    ShmLock,
    ShmBarrier,
    ShmUnmap,
    nullptr,
    nullptr,
};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
  auto* f = reinterpret_cast<FaultFile*>(file);
  // SQLite allocates szOsFile bytes for each handle. InstallFaultVfs makes that large enough for
  // this struct plus the real VFS's own file, which starts right after it.
  f->real = reinterpret_cast<sqlite3_file*>(f + 1);
  f->base.pMethods = nullptr;
  const int rc = g_real->xOpen(g_real, name, f->real, flags, out_flags);
  // SQLite calls xClose whenever pMethods is set, even after a failed open. Mirroring the real
  // file's state means Close is forwarded exactly when the real file needs it.
  if (f->real->pMethods != nullptr) f->base.pMethods = &kMethods;
  return rc;
}

int Delete(sqlite3_vfs*, const char* name, int sync) { return g_real->xDelete(g_real, name, sync); }
int Access(sqlite3_vfs*, const char* name, int flags, int* out) {
  return g_real->xAccess(g_real, name, flags, out);
}
int FullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return g_real->xFullPathname(g_real, name, n, out);
}
int Randomness(sqlite3_vfs*, int n, char* out) { return g_real->xRandomness(g_real, n, out); }
int Sleep(sqlite3_vfs*, int us) { return g_real->xSleep(g_real, us); }
int CurrentTime(sqlite3_vfs*, double* t) { return g_real->xCurrentTime(g_real, t); }
int GetLastError(sqlite3_vfs*, int n, char* out) {
  return g_real->xGetLastError ? g_real->xGetLastError(g_real, n, out) : 0;
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* t) {
  return g_real->xCurrentTimeInt64(g_real, t);
}

}  // namespace

void InstallFaultVfs() {
  // A second call must not look up the default again: it would find this shim, and each forwarded
  // call would then recurse into itself.
  if (g_real != nullptr) return;
  g_real = sqlite3_vfs_find(nullptr);
  std::memset(&g_vfs, 0, sizeof g_vfs);
  g_vfs.iVersion = 2;
  // Room for both halves of the handle that Open lays out.
  g_vfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + g_real->szOsFile;
  g_vfs.mxPathname = g_real->mxPathname;
  g_vfs.zName = "tervolin-fault";
  g_vfs.xOpen = Open;
  g_vfs.xDelete = Delete;
  g_vfs.xAccess = Access;
  g_vfs.xFullPathname = FullPathname;
  g_vfs.xRandomness = Randomness;
  g_vfs.xSleep = Sleep;
  g_vfs.xCurrentTime = CurrentTime;
  g_vfs.xGetLastError = GetLastError;
  g_vfs.xCurrentTimeInt64 = CurrentTimeInt64;
  // The 1 makes this the default VFS, so connections that name no VFS go through it.
  sqlite3_vfs_register(&g_vfs, 1);
}

// Replaces the whole state, so count and fired start afresh with each arming.
void ArmDiskFault(DiskFault fault, int after) { g_state = State{true, fault, after, 0, false}; }

void DisarmDiskFault() { g_state.armed = false; }
int DiskFaultCount() { return g_state.count; }
bool DiskFaultFired() { return g_state.fired; }

}  // namespace tervolin::testing
