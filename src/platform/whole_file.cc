// WholeFile and WriteWholeFile: POSIX open, write, fsync and rename.
#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "tervolin/whole_file.h"

namespace tervolin {
namespace {

// Carries bytes to a destination through a descriptor that Open sets and Commit closes, with a
// temporary name kept alongside for a regular file. Write may be called repeatedly in between;
// both it and Commit return an error once fd_ is -1. Their system call failures go through
// Discard, which the destructor also calls, so an abandoned write to a regular file leaves the old
// content in place. Each failure path copies errno before Discard, whose close and unlink may
// overwrite it.
Status Failed(const char* what, const std::string& path, int error) {
  return Status::Io(std::string(what) + " " + path + ": " + std::strerror(error));
}

}  // namespace

Result<std::unique_ptr<WholeFile>> WholeFile::Open(const std::string& path) {
  std::unique_ptr<WholeFile> file(new WholeFile());
  file->path_ = path;
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    return Status::Io("cannot write " + path + ": it is a directory");
  }
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or FIFO (through a link or not) takes the bytes as they
    // come; replacing it with a regular file would break it for everyone.
    file->fd_ = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (file->fd_ < 0) return Failed("cannot write", path, errno);
    file->special_ = true;
    return file;
  }
  std::random_device random;
  // O_EXCL makes open fail with EEXIST when the name is taken, and only that failure earns another
  // random suffix; the others would recur.
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".tmp-%08x", static_cast<unsigned>(random()));
    std::string temp = path + suffix;
    const int fd =
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      file->fd_ = fd;
      file->temp_ = std::move(temp);
      // A file replaced keeps who may read it.
      if (exists) (void)::fchmod(fd, st.st_mode & 07777);
      return file;
    }
    if (errno != EEXIST) return Failed("cannot create", path, errno);
  }
  return Status::Io("cannot create " + path + ": no free temporary name beside it");
}

WholeFile::~WholeFile() { Discard(); }

void WholeFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

Status WholeFile::Write(std::string_view bytes) {
  if (fd_ < 0) return Status::Io("cannot write " + path_ + ": the file is closed");
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    // A signal that interrupts the call before any byte is written is no failure; the same bytes
    // are tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      Discard();
      return Failed("cannot write", path_, error);
    }
    // write may take fewer bytes than asked, so the loop goes on with the rest.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return Status::Ok();
}

Status WholeFile::Commit() {
  if (fd_ < 0) return Status::Io("cannot write " + path_ + ": the file is closed");
  // The data must reach the disk before the rename, or a crash could leave the new name on
  // incomplete content. Special files skip this, since pipes and many devices do not support
  // fsync.
  if (!special_ && ::fsync(fd_) != 0) {
    const int error = errno;
    Discard();
    return Failed("cannot write", path_, error);
  }
  const int fd = fd_;
  // Cleared before close, so that Discard after a failed close does not close the same number
  // twice.
  fd_ = -1;
  if (::close(fd) != 0) {
    const int error = errno;
    Discard();
    return Failed("cannot write", path_, error);
  }
  if (special_) return Status::Ok();
  if (::rename(temp_.c_str(), path_.c_str()) != 0) {
    const int error = errno;
    Discard();
    return Failed("cannot write", path_, error);
  }
  // The temporary name no longer exists; emptying it keeps the destructor from trying to unlink
  // it.
  temp_.clear();
  return Status::Ok();
}

Status WriteWholeFile(const std::string& path, std::string_view bytes) {
  Result<std::unique_ptr<WholeFile>> file = WholeFile::Open(path);
  if (!file.ok()) return file.status();
  if (Status s = (*file)->Write(bytes); !s.ok()) return s;
  return (*file)->Commit();
}

}  // namespace tervolin
