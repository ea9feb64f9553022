// A disk that can be made full, as SQLite sees it: while it lives, SQLite's default file
// system is one that passes everything to the real one, except that once `fill()`ed every
// write, every growth of a file and every new shared-memory page fails as on a full disk
// (SQLITE_FULL; SQLite's own file system reports the shared memory's ENOSPC as an I/O error).
// Reading still works, as on a real full disk.
#pragma once

#include <sqlite3.h>

#include <atomic>

namespace tolvane::testing {

class FullDisk {
 public:
  FullDisk() {
    real_ = sqlite3_vfs_find(nullptr);
    vfs_ = *real_;
    vfs_.zName = "tolvane-full-disk";
    vfs_.szOsFile = int(sizeof(File)) + real_->szOsFile;
    vfs_.pAppData = this;
    vfs_.xOpen = open;
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~FullDisk() {
    sqlite3_vfs_register(real_, 1);
    sqlite3_vfs_unregister(&vfs_);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  void fill() { full_ = true; }
  void free_space() { full_ = false; }

 private:
  // The real file follows this one in the memory SQLite gives.
  struct File {
    sqlite3_file base;
    FullDisk* disk;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
  };

  static File* of(sqlite3_file* file) { return reinterpret_cast<File*>(file); }
  static sqlite3_file* real(sqlite3_file* file) { return of(file)->real(); }
  static bool full(sqlite3_file* file) { return of(file)->disk->full_; }

  static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* out) {
    auto* disk = static_cast<FullDisk*>(vfs->pAppData);
    File* own = of(file);
    own->base.pMethods = nullptr;
    own->disk = disk;
    const int rc = disk->real_->xOpen(disk->real_, name, own->real(), flags, out);
    if (own->real()->pMethods) {
      disk->methods_ = *own->real()->pMethods;
      disk->methods_.xClose = [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); };
      disk->methods_.xRead = [](sqlite3_file* f, void* to, int n, sqlite3_int64 at) {
        return real(f)->pMethods->xRead(real(f), to, n, at);
      };
      disk->methods_.xWrite = [](sqlite3_file* f, const void* from, int n, sqlite3_int64 at) {
        return full(f) ? SQLITE_FULL : real(f)->pMethods->xWrite(real(f), from, n, at);
      };
      disk->methods_.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
        return real(f)->pMethods->xTruncate(real(f), size);
      };
      disk->methods_.xSync = [](sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); };
      disk->methods_.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
        return real(f)->pMethods->xFileSize(real(f), size);
      };
      disk->methods_.xLock = [](sqlite3_file* f, int lock) { return real(f)->pMethods->xLock(real(f), lock); };
      disk->methods_.xUnlock = [](sqlite3_file* f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); };
      disk->methods_.xCheckReservedLock = [](sqlite3_file* f, int* out) {
        return real(f)->pMethods->xCheckReservedLock(real(f), out);
      };
      disk->methods_.xFileControl = [](sqlite3_file* f, int op, void* arg) {
        // Growing a file ahead of its writes is a write too.
        if (op == SQLITE_FCNTL_SIZE_HINT && full(f)) return SQLITE_FULL;
        return real(f)->pMethods->xFileControl(real(f), op, arg);
      };
      disk->methods_.xSectorSize = [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); };
      disk->methods_.xDeviceCharacteristics = [](sqlite3_file* f) {
        return real(f)->pMethods->xDeviceCharacteristics(real(f));
      };
      disk->methods_.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        return full(f) ? SQLITE_IOERR_SHMSIZE : real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
      };
      disk->methods_.xShmLock = [](sqlite3_file* f, int at, int n, int flags) {
        return real(f)->pMethods->xShmLock(real(f), at, n, flags);
      };
      disk->methods_.xShmBarrier = [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); };
      disk->methods_.xShmUnmap = [](sqlite3_file* f, int remove) {
        return real(f)->pMethods->xShmUnmap(real(f), remove);
      };
      disk->methods_.xFetch = [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
        return real(f)->pMethods->xFetch(real(f), at, n, out);
      };
      disk->methods_.xUnfetch = [](sqlite3_file* f, sqlite3_int64 at, void* p) {
        return real(f)->pMethods->xUnfetch(real(f), at, p);
      };
      own->base.pMethods = &disk->methods_;
    }
    return rc;
  }

  sqlite3_vfs* real_;
  sqlite3_vfs vfs_;
  sqlite3_io_methods methods_{};
  std::atomic<bool> full_{false};
};

}  // namespace tolvane::testing
