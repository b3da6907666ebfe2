// Locking rules the compiler checks: Clang's thread-safety attributes as
// TERVOLIN_* macros (nothing on other compilers), and Mutex and MutexLock,
// the one lock type the attributes can name (libstdc++'s std::mutex
// carries none of its own).
//
//   class Counter {
//    public:
//     void Add() TERVOLIN_EXCLUDES(mu_) { tervolin::MutexLock lock(&mu_); ++n_; }
//    private:
//     tervolin::Mutex mu_;
//     int n_ TERVOLIN_GUARDED_BY(mu_) = 0;
//   };
//
// Built with clang++ -Wthread-safety, a read of n_ without mu_ held, or a
// call of Add() with it held, is a warning.
#ifndef TERVOLIN_THREAD_ANNOTATIONS_H_
#define TERVOLIN_THREAD_ANNOTATIONS_H_

#include <condition_variable>
#include <mutex>
#include <utility>

#if defined(__clang__)
#define TERVOLIN_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define TERVOLIN_THREAD_ANNOTATION(x)
#endif

// A type that is a lock.
#define TERVOLIN_CAPABILITY(x) TERVOLIN_THREAD_ANNOTATION(capability(x))
// An object that holds a lock for its lifetime.
#define TERVOLIN_SCOPED_CAPABILITY TERVOLIN_THREAD_ANNOTATION(scoped_lockable)
// The member is read and written only with the lock held.
#define TERVOLIN_GUARDED_BY(x) TERVOLIN_THREAD_ANNOTATION(guarded_by(x))
// What the member points to is read and written only with the lock held.
#define TERVOLIN_PT_GUARDED_BY(x) TERVOLIN_THREAD_ANNOTATION(pt_guarded_by(x))
// The caller holds the lock.
#define TERVOLIN_REQUIRES(...) TERVOLIN_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
// The caller must not hold the lock (the function takes it).
#define TERVOLIN_EXCLUDES(...) TERVOLIN_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
// The function takes the lock and returns with it held.
#define TERVOLIN_ACQUIRE(...) TERVOLIN_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
// The function lets go of a lock the caller held.
#define TERVOLIN_RELEASE(...) TERVOLIN_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
// The function returns a reference to the lock.
#define TERVOLIN_RETURN_CAPABILITY(x) TERVOLIN_THREAD_ANNOTATION(lock_returned(x))
// The function is not checked (say why beside it).
#define TERVOLIN_NO_THREAD_SAFETY_ANALYSIS TERVOLIN_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace tervolin {

// std::mutex under a name the attributes know. Not recursive.
class TERVOLIN_CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Lock() TERVOLIN_ACQUIRE() { mu_.lock(); }
  void Unlock() TERVOLIN_RELEASE() { mu_.unlock(); }

 private:
  friend class MutexLock;
  std::mutex mu_;
};

// Holds a Mutex from construction to destruction, and waits on condition
// variables with it (the wait lets go of the lock and has it again before
// it returns, so to the checker the lock stays held).
class TERVOLIN_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex* mu) TERVOLIN_ACQUIRE(mu) : lock_(mu->mu_) {}
  ~MutexLock() TERVOLIN_RELEASE() = default;
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  // For a stretch of work without the lock, between Unlock and Lock.
  void Unlock() TERVOLIN_RELEASE() { lock_.unlock(); }
  void Lock() TERVOLIN_ACQUIRE() { lock_.lock(); }

  // cv.wait / cv.wait_for with this lock. The predicate runs with the lock
  // held; the checker cannot see that through the call, so a predicate
  // that reads guarded members carries TERVOLIN_NO_THREAD_SAFETY_ANALYSIS.
  template <typename Predicate>
  void Wait(std::condition_variable& cv, Predicate done) {
    cv.wait(lock_, std::move(done));
  }
  template <typename Duration, typename Predicate>
  bool WaitFor(std::condition_variable& cv, const Duration& timeout, Predicate done) {
    return cv.wait_for(lock_, timeout, std::move(done));
  }

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace tervolin

#endif  // TERVOLIN_THREAD_ANNOTATIONS_H_
