// A disk that fails on demand, for the save file's tests: an SQLite VFS named "faulty" that
// passes everything to the default VFS until a test asks it to refuse opens, reads or writes
// with a given SQLite result code (SQLITE_FULL for a full disk, SQLITE_IOERR_* for I/O errors),
// or to refuse the shared memory of a WAL database; or to kill the process (SIGKILL) just before
// its n-th write or sync, as a power cut or a killed game would stop it there.
// Only files whose name ends in `target` fail; journals and temporary files of other databases
// are untouched unless the target says otherwise.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <string>

namespace rb::test {

class FaultyDisk {
 public:
  static constexpr const char* kVfsName = "faulty";

  // Registers the VFS once and clears every fault; the returned object clears them again when
  // it goes, so a failing test leaves a healthy disk behind.
  FaultyDisk() {
    static bool registered = Register();
    (void)registered;
    Clear();
  }
  ~FaultyDisk() { Clear(); }
  FaultyDisk(const FaultyDisk&) = delete;
  FaultyDisk& operator=(const FaultyDisk&) = delete;

  void Clear() {
    state() = State{};
    ReleaseSyncs();
    std::lock_guard<std::mutex> lock(gate().mutex);
    gate().timedOut = false;
  }
  // Files whose path contains `part` ("store.db" also matches its -wal and -shm).
  void FailOpens(int code, std::string part = "store.db") { state().open = {code, std::move(part)}; }
  void FailReads(int code, std::string part = "store.db") { state().read = {code, std::move(part)}; }
  void FailWrites(int code, std::string part = "store.db") { state().write = {code, std::move(part)}; }
  // The shared-memory file of a WAL database (a full disk cannot make or grow it).
  void FailSharedMemory(int code, std::string part = "store.db") { state().shm = {code, std::move(part)}; }
  // Kills the process before the n-th write or sync (from 1) of the files, counted from now.
  void KillBefore(int n, std::string part = "store.db") {
    state().killAt = n;
    state().killPart = std::move(part);
    state().done = 0;
  }
  // A slow disk: every sync waits until ReleaseSyncs (or, should nobody release it, 5 s, which
  // syncHeldTooLong() tells).
  void HoldSyncs() {
    std::lock_guard<std::mutex> lock(gate().mutex);
    gate().held = true;
  }
  void ReleaseSyncs() {
    {
      std::lock_guard<std::mutex> lock(gate().mutex);
      gate().held = false;
    }
    gate().opened.notify_all();
  }
  static bool syncHeldTooLong() {
    std::lock_guard<std::mutex> lock(gate().mutex);
    return gate().timedOut;
  }
  // Syncs waiting at the gate now.
  static int syncsWaiting() {
    std::lock_guard<std::mutex> lock(gate().mutex);
    return gate().waiting;
  }
  // Writes and syncs counted since KillBefore.
  static int operations() { return state().done; }
  // Times SQLite slept on this disk (waiting for a lock another connection holds) since the last Clear.
  static int sleeps() { return state().sleeps; }

 private:
  struct Fault {
    int code = SQLITE_OK;
    std::string part;
    bool Hits(const std::string& name) const { return code != SQLITE_OK && name.find(part) != std::string::npos; }
  };
  struct State {
    Fault open, read, write, shm;
    int killAt = 0;
    std::string killPart;
    int done = 0;
    int sleeps = 0;
  };
  // Every write and sync passes here: the moment of death when it is the chosen one.
  static void Count(const std::string& name) {
    State& s = state();
    if (s.killAt <= 0 || name.find(s.killPart) == std::string::npos) return;
    if (++s.done == s.killAt) std::raise(SIGKILL);
  }
  struct File {
    sqlite3_file base;
    sqlite3_file* real;
    std::string* name;
  };

  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool held = false, timedOut = false;
    int waiting = 0;
  };
  static Gate& gate() {
    static Gate g;
    return g;
  }
  static void WaitAtGate() {
    std::unique_lock<std::mutex> lock(gate().mutex);
    ++gate().waiting;
    if (!gate().opened.wait_for(lock, std::chrono::seconds(5), [] { return !gate().held; })) gate().timedOut = true;
    --gate().waiting;
  }
  static State& state() {
    static State s;
    return s;
  }
  static sqlite3_vfs* Real() { return static_cast<sqlite3_vfs*>(Vfs().pAppData); }
  static sqlite3_vfs& Vfs() {
    static sqlite3_vfs vfs{};
    return vfs;
  }
  static sqlite3_file* R(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
  static const std::string& Name(sqlite3_file* f) { return *reinterpret_cast<File*>(f)->name; }

  static const sqlite3_io_methods& Methods() {
    static const sqlite3_io_methods m = [] {
      sqlite3_io_methods io{};
      io.iVersion = 3;
      io.xClose = [](sqlite3_file* f) {
        int rc = R(f)->pMethods->xClose(R(f));
        delete reinterpret_cast<File*>(f)->name;
        return rc;
      };
      io.xRead = [](sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
        if (state().read.Hits(Name(f))) return state().read.code;
        return R(f)->pMethods->xRead(R(f), buf, n, off);
      };
      io.xWrite = [](sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
        if (state().write.Hits(Name(f))) return state().write.code;
        Count(Name(f));
        return R(f)->pMethods->xWrite(R(f), buf, n, off);
      };
      io.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) { return R(f)->pMethods->xTruncate(R(f), size); };
      io.xSync = [](sqlite3_file* f, int flags) {
        Count(Name(f));
        WaitAtGate();
        return R(f)->pMethods->xSync(R(f), flags);
      };
      io.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) { return R(f)->pMethods->xFileSize(R(f), size); };
      io.xLock = [](sqlite3_file* f, int level) { return R(f)->pMethods->xLock(R(f), level); };
      io.xUnlock = [](sqlite3_file* f, int level) { return R(f)->pMethods->xUnlock(R(f), level); };
      io.xCheckReservedLock = [](sqlite3_file* f, int* out) { return R(f)->pMethods->xCheckReservedLock(R(f), out); };
      io.xFileControl = [](sqlite3_file* f, int op, void* arg) { return R(f)->pMethods->xFileControl(R(f), op, arg); };
      io.xSectorSize = [](sqlite3_file* f) { return R(f)->pMethods->xSectorSize(R(f)); };
      io.xDeviceCharacteristics = [](sqlite3_file* f) { return R(f)->pMethods->xDeviceCharacteristics(R(f)); };
      io.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        if (state().shm.Hits(Name(f))) return state().shm.code;
        return R(f)->pMethods->xShmMap(R(f), page, size, extend, out);
      };
      io.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
        return R(f)->pMethods->xShmLock(R(f), offset, n, flags);
      };
      io.xShmBarrier = [](sqlite3_file* f) { R(f)->pMethods->xShmBarrier(R(f)); };
      io.xShmUnmap = [](sqlite3_file* f, int del) { return R(f)->pMethods->xShmUnmap(R(f), del); };
      io.xFetch = [](sqlite3_file* f, sqlite3_int64 off, int n, void** out) {
        return R(f)->pMethods->xFetch(R(f), off, n, out);
      };
      io.xUnfetch = [](sqlite3_file* f, sqlite3_int64 off, void* p) { return R(f)->pMethods->xUnfetch(R(f), off, p); };
      return io;
    }();
    return m;
  }

  static bool Register() {
    sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    sqlite3_vfs& v = Vfs();
    v.iVersion = 2;
    v.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
    v.mxPathname = real->mxPathname;
    v.zName = kVfsName;
    v.pAppData = real;
    v.xOpen = [](sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
      auto* file = reinterpret_cast<File*>(f);
      file->base.pMethods = nullptr;
      file->real = reinterpret_cast<sqlite3_file*>(file + 1);
      std::string fileName = name ? name : "";
      if (state().open.Hits(fileName)) return state().open.code;
      int rc = Real()->xOpen(Real(), name, file->real, flags, outFlags);
      if (file->real->pMethods) {
        file->name = new std::string(std::move(fileName));
        file->base.pMethods = &Methods();
      }
      return rc;
    };
    v.xDelete = [](sqlite3_vfs*, const char* name, int syncDir) { return Real()->xDelete(Real(), name, syncDir); };
    v.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
      return Real()->xAccess(Real(), name, flags, out);
    };
    v.xFullPathname = [](sqlite3_vfs*, const char* name, int n, char* out) {
      return Real()->xFullPathname(Real(), name, n, out);
    };
    v.xDlOpen = [](sqlite3_vfs*, const char* name) { return Real()->xDlOpen(Real(), name); };
    v.xDlError = [](sqlite3_vfs*, int n, char* out) { Real()->xDlError(Real(), n, out); };
    v.xDlSym = [](sqlite3_vfs*, void* h, const char* sym) { return Real()->xDlSym(Real(), h, sym); };
    v.xDlClose = [](sqlite3_vfs*, void* h) { Real()->xDlClose(Real(), h); };
    v.xRandomness = [](sqlite3_vfs*, int n, char* out) { return Real()->xRandomness(Real(), n, out); };
    v.xSleep = [](sqlite3_vfs*, int us) {
      ++state().sleeps;
      return Real()->xSleep(Real(), us);
    };
    v.xCurrentTime = [](sqlite3_vfs*, double* out) { return Real()->xCurrentTime(Real(), out); };
    v.xGetLastError = [](sqlite3_vfs*, int n, char* out) { return Real()->xGetLastError(Real(), n, out); };
    v.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* out) { return Real()->xCurrentTimeInt64(Real(), out); };
    return sqlite3_vfs_register(&v, 0) == SQLITE_OK;
  }
};

}  // namespace rb::test
