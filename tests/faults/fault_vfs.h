// A fault-injecting SQLite VFS for the tests, the way SQLite's own test
// VFS works: it wraps the default VFS, counts the writes and syncs of
// every file it opens, and once armed fails the operation that brings the
// count to the given number, and every such operation after it, as a full
// disk (SQLITE_FULL) or a failing device (SQLITE_IOERR) does.
#ifndef TERVOLIN_TESTS_FAULTS_FAULT_VFS_H_
#define TERVOLIN_TESTS_FAULTS_FAULT_VFS_H_

namespace tervolin::testing {

enum class DiskFault {
  kFullOnWrite,  // writes fail with SQLITE_FULL
  kIoOnWrite,    // writes fail with SQLITE_IOERR_WRITE
  kIoOnSync,     // syncs fail with SQLITE_IOERR_FSYNC
};

// Registers the VFS as the process's default (once); connections opened
// afterwards use it. Disarmed it only counts.
void InstallFaultVfs();

// Fails from the after-th counted operation of the kind on (1: the next).
void ArmDiskFault(DiskFault fault, int after);
void DisarmDiskFault();

// Operations of the armed kind counted since the last Arm, and whether one
// was failed.
int DiskFaultCount();
bool DiskFaultFired();

}  // namespace tervolin::testing

#endif  // TERVOLIN_TESTS_FAULTS_FAULT_VFS_H_
