/*
 * The settings file through writers that die, fail or race at each
 * instant of a write, on every way the file gets its name: linked under
 * it, renamed to it where linking is denied, made empty under it where
 * the file system has neither, and a file replaced.  A writer killed at
 * any instant, or a power cut, leaves no empty file (but on a file
 * system with neither, where the empty file is the one way left, which
 * the next write fills), never stops a later write, and its copy goes
 * with the next write; a call that fails names its own cause; a file
 * system without modes or owners stores every change.
 *
 * The instants are the system calls the store makes: this program's own
 * definitions of them come before the C library's, and pass each call
 * on unless a test rigged it (g_rig): a forked writer kills itself at the
 * call, or the call fails, or something happens just before or after it.
 * The same wrapping denies hard links, the rename that never replaces,
 * or changes of mode and owner, as file systems without them do (FAT
 * through FUSE), and can hold a copy's bytes back from it until it is
 * synced, as the disk does through a power cut.  Nothing is rigged
 * outside a test's own scope or child.
 *
 * Apart from the rigging, a plan (g_plan) counts every wrapped call a
 * write makes, the folder walk's looks included, and makes the one it
 * names fail, or changes a name on the way just before it; and it notes
 * every cause the calls gave, so that a line can be held to them.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "settings_file.h"
#include "settings_store.h"
#include "support_config.h"

namespace {

/* What a rigged call acts on. */
enum class On {
  kCopy,   /* a writer's copy: a name with the copy mark, or its descriptor */
  kFile,   /* the settings file, by its name or descriptor */
  kFolder, /* a folder's descriptor */
  kOther
};

/* When, in the call, the rigging acts. */
enum class At {
  kBefore,
  kAfter,   /* once the call succeeded */
  kRefused, /* a lock: once the call failed */
  kHalfway  /* a write: once half its bytes are written */
};

/* What the rigging does there. */
enum class Act {
  kNothing,
  kDie,   /* SIGKILL, as a crash or the user's kill would */
  kFail,  /* the call fails with error, without being made (a write of
           * error 0 writes nothing) */
  kSweep, /* as another writer's sweep would: the copy is locked and its
           * name removed, and its lock let go at once */
  kSweepHeld, /* the same, the lock held until the call returned */
  kCall   /* calls call() */
};

struct Rigging {
  const char* call = ""; /* the system call's name */
  On on = On::kOther;
  At at = At::kBefore;
  Act act = Act::kNothing;
  int times = 1; /* the instants it acts at, the first ones met */
  int error = 0;
  void (*then)() = nullptr; /* for kCall */
  bool linksDenied = false;     /* linkat fails with EPERM */
  bool noReplaceDenied = false; /* renameat2 fails with EINVAL */
  int modesDenied = 0; /* fchmod and fchown fail with this error (0: made) */
  /* A copy's bytes reach it only at its fsync, as a disk holds only what
   * was synced when the power goes: a writer killed is a power cut.  For
   * writers that are killed; their bytes not synced are never written. */
  bool writeBack = false;
};

Rigging g_rig;
int g_met = 0; /* the instants the rigging acted at */
std::map<int, std::string> g_notSynced; /* a copy's bytes, by descriptor, under writeBack */
int g_sweptLock = -1; /* a copy's lock a kSweepHeld holds */
bool g_acting = false; /* the calls of what the rigging does are not rigged */

bool rigged() {
  return g_rig.act != Act::kNothing || g_rig.linksDenied || g_rig.noReplaceDenied ||
         g_rig.modesDenied != 0 || g_rig.writeBack;
}

On onName(const char* name) {
  return std::strstr(name, kCopyMark) != nullptr ? On::kCopy : On::kFile;
}

/* The path a descriptor leads to, as the system shows it. */
std::string pathOf(int fd) {
  char path[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = ::readlink(link.c_str(), path, sizeof(path));
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : "";
}

On onDescriptor(int fd) {
  struct stat status;
  if (::fstat(fd, &status) != 0) return On::kOther;
  if (S_ISDIR(status.st_mode)) return On::kFolder;
  if (!S_ISREG(status.st_mode)) return On::kOther;
  return pathOf(fd).find(kCopyMark) != std::string::npos ? On::kCopy : On::kFile;
}

bool isInstant(const char* call, On on, At at) {
  return std::strcmp(g_rig.call, call) == 0 && g_rig.on == on && g_rig.at == at;
}

/* Locks the copy as a sweep does and removes its name. */
void sweep(const std::string& copy, bool held) {
  const int fd = ::open(copy.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::unlink(copy.c_str()) != 0) {
    ADD_FAILURE() << "the sweep could not take " << copy;
  }
  if (held) {
    g_sweptLock = fd;
  } else if (fd >= 0) {
    ::close(fd);
  }
}

/* Acts at the instant, if it is the rigged one, the first times it is
 * met; true where the call is not to be made (it fails with the rigged
 * error). */
bool meet(const char* call, On on, At at, const std::string& copy) {
  if (g_acting || g_rig.act == Act::kNothing || !isInstant(call, on, at)) return false;
  const Act act = g_rig.act;
  if (++g_met >= g_rig.times) g_rig.act = Act::kNothing;
  g_acting = true;
  switch (act) {
    case Act::kDie:
      ::kill(::getpid(), SIGKILL);
      break;
    case Act::kFail:
      g_acting = false;
      errno = g_rig.error;
      return true;
    case Act::kSweep:
    case Act::kSweepHeld:
      sweep(copy, act == Act::kSweepHeld);
      break;
    case Act::kCall:
      g_rig.then();
      break;
    case Act::kNothing:
      break;
  }
  g_acting = false;
  return false;
}

/* After the call: a held sweep lets its lock go. */
void letSweepGo() {
  if (g_sweptLock >= 0) ::close(g_sweptLock);
  g_sweptLock = -1;
}

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

/* Calls counted from a plan's start: the one at failAt, and every call
 * named failing, fail with error without being made, and before the one
 * at changeAt change() runs. */
struct Plan {
  bool counting = false;
  int calls = 0;
  int failAt = 0;           /* 0: none */
  const char* failing = ""; /* a system call's name */
  int error = 0;
  int changeAt = 0; /* 0: none */
  void (*change)() = nullptr;
  std::vector<int> given; /* the errors the calls answered, in turn */
};

Plan g_plan;

/* Counts a call; true where it is one to fail (errno set). */
bool planned(const char* call) {
  if (!g_plan.counting || g_acting) return false;
  ++g_plan.calls;
  if (g_plan.calls == g_plan.changeAt && g_plan.change != nullptr) {
    const int error = errno; /* another process's hand leaves the writer's be */
    g_acting = true;
    g_plan.change();
    g_acting = false;
    errno = error;
  }
  if (g_plan.calls != g_plan.failAt && std::strcmp(call, g_plan.failing) != 0) return false;
  g_plan.given.push_back(g_plan.error);
  errno = g_plan.error;
  return true;
}

/* The call's result, its failure noted. */
template <typename Result>
Result noted(Result result) {
  if (result < 0 && g_plan.counting && !g_acting) g_plan.given.push_back(errno);
  return result;
}

}  // namespace

/* The wrapped calls. */
extern "C" {

int openat(int folder, const char* name, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, unsigned int));
    va_end(arguments);
  }
  static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
  if (planned("openat")) return -1;
  /* What is made, and a folder opened to be read or synced. */
  const bool watched = (flags & (O_CREAT | O_DIRECTORY)) != 0 && rigged();
  const On on = (flags & O_DIRECTORY) != 0 ? On::kFolder : onName(name);
  if (watched && meet("openat", on, At::kBefore, "")) return -1;
  const int fd = noted(real(folder, name, flags, mode));
  if (watched && fd >= 0) meet("openat", on, At::kAfter, "");
  return fd;
}

int open(const char* name, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, unsigned int));
    va_end(arguments);
  }
  static const auto real = next<int (*)(const char*, int, ...)>("open");
  if (planned("open")) return -1;
  return noted(real(name, flags, mode));
}

int fstat(int fd, struct stat* status) noexcept {
  static const auto real = next<int (*)(int, struct stat*)>("fstat");
  if (planned("fstat")) return -1;
  return noted(real(fd, status));
}

int fstatat(int folder, const char* name, struct stat* status, int flags) noexcept {
  static const auto real = next<int (*)(int, const char*, struct stat*, int)>("fstatat");
  if (planned("fstatat")) return -1;
  return noted(real(folder, name, status, flags));
}

ssize_t readlinkat(int folder, const char* name, char* text, size_t size) noexcept {
  static const auto real = next<ssize_t (*)(int, const char*, char*, size_t)>("readlinkat");
  if (planned("readlinkat")) return -1;
  return noted(real(folder, name, text, size));
}

int mkdirat(int folder, const char* name, mode_t mode) noexcept {
  static const auto real = next<int (*)(int, const char*, mode_t)>("mkdirat");
  if (planned("mkdirat")) return -1;
  return noted(real(folder, name, mode));
}

ssize_t pread(int fd, void* bytes, size_t count, off_t at) {
  static const auto real = next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  if (planned("pread")) return -1;
  return noted(real(fd, bytes, count, at));
}

ssize_t write(int fd, const void* bytes, size_t count) {
  static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  /* What the program says is no call of a write. */
  if (fd > 2 && planned("write")) return -1;
  if (!rigged()) return fd > 2 ? noted(real(fd, bytes, count)) : real(fd, bytes, count);
  const On on = onDescriptor(fd);
  if (meet("write", on, At::kBefore, "")) return g_rig.error == 0 ? 0 : -1;
  if (g_rig.writeBack && on == On::kCopy) {
    g_notSynced[fd].append(static_cast<const char*>(bytes), count);
    meet("write", on, At::kAfter, "");
    return static_cast<ssize_t>(count);
  }
  if (isInstant("write", on, At::kHalfway) && count > 1) {
    if (real(fd, bytes, count / 2) > 0) meet("write", on, At::kHalfway, "");
  }
  const ssize_t written = real(fd, bytes, count);
  if (written >= 0) meet("write", on, At::kAfter, "");
  return written;
}

int fsync(int fd) {
  static const auto real = next<int (*)(int)>("fsync");
  static const auto real_write = next<ssize_t (*)(int, const void*, size_t)>("write");
  if (planned("fsync")) return -1;
  if (!rigged()) return noted(real(fd));
  const On on = onDescriptor(fd);
  if (meet("fsync", on, At::kBefore, "")) return -1;
  const auto not_synced = g_notSynced.find(fd);
  if (not_synced != g_notSynced.end()) {
    const std::string& bytes = not_synced->second;
    if (real_write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      return -1;
    }
    g_notSynced.erase(not_synced);
  }
  const int result = real(fd);
  if (result == 0) meet("fsync", on, At::kAfter, "");
  return result;
}

int flock(int fd, int operation) noexcept {
  static const auto real = next<int (*)(int, int)>("flock");
  if (planned("flock")) return -1;
  if (!rigged()) return noted(real(fd, operation));
  const On on = onDescriptor(fd);
  if (meet("flock", on, At::kBefore, pathOf(fd))) return -1;
  const int result = real(fd, operation);
  const int error = errno;
  letSweepGo();
  if (result == 0) meet("flock", on, At::kAfter, "");
  if (result != 0) meet("flock", on, At::kRefused, "");
  errno = error;
  return result;
}

int fchmod(int fd, mode_t mode) noexcept {
  static const auto real = next<int (*)(int, mode_t)>("fchmod");
  if (planned("fchmod")) return -1;
  if (g_rig.modesDenied == 0) return noted(real(fd, mode));
  errno = g_rig.modesDenied;
  return -1;
}

int fchown(int fd, uid_t owner, gid_t group) noexcept {
  static const auto real = next<int (*)(int, uid_t, gid_t)>("fchown");
  if (planned("fchown")) return -1;
  if (g_rig.modesDenied == 0) return noted(real(fd, owner, group));
  errno = g_rig.modesDenied;
  return -1;
}

int linkat(int from_folder, const char* from, int to_folder, const char* to,
           int flags) noexcept {
  static const auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
  if (planned("linkat")) return -1;
  if (!rigged()) return noted(real(from_folder, from, to_folder, to, flags));
  if (g_rig.linksDenied) {
    errno = EPERM;
    return -1;
  }
  if (meet("linkat", onName(from), At::kBefore, "")) return -1;
  const int result = real(from_folder, from, to_folder, to, flags);
  if (result == 0) meet("linkat", onName(from), At::kAfter, "");
  return result;
}

int unlinkat(int folder, const char* name, int flags) noexcept {
  static const auto real = next<int (*)(int, const char*, int)>("unlinkat");
  if (planned("unlinkat")) return -1;
  if (!rigged()) return noted(real(folder, name, flags));
  if (meet("unlinkat", onName(name), At::kBefore, "")) return -1;
  const int result = real(folder, name, flags);
  if (result == 0) meet("unlinkat", onName(name), At::kAfter, "");
  return result;
}

int renameat(int from_folder, const char* from, int to_folder, const char* to) noexcept {
  static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
  if (planned("renameat")) return -1;
  if (!rigged()) return noted(real(from_folder, from, to_folder, to));
  if (meet("renameat", onName(from), At::kBefore, "")) return -1;
  const int result = real(from_folder, from, to_folder, to);
  if (result == 0) meet("renameat", onName(from), At::kAfter, "");
  return result;
}

int renameat2(int from_folder, const char* from, int to_folder, const char* to,
              unsigned int flags) noexcept {
  static const auto real =
      next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
  if (planned("renameat2")) return -1;
  if (!rigged()) return noted(real(from_folder, from, to_folder, to, flags));
  if (g_rig.noReplaceDenied && (flags & RENAME_NOREPLACE) != 0) {
    errno = EINVAL;
    return -1;
  }
  if (meet("renameat2", onName(from), At::kBefore, "")) return -1;
  const int result = real(from_folder, from, to_folder, to, flags);
  if (result == 0) meet("renameat2", onName(from), At::kAfter, "");
  return result;
}

}  // extern "C"

namespace {

/* Rigs the calls of this process while it lives. */
class Rigged {
public:
  explicit Rigged(const Rigging& rig) {
    g_rig = rig;
    g_met = 0;
  }
  ~Rigged() {
    g_rig = Rigging();
    letSweepGo();
  }
  Rigged(const Rigged&) = delete;
  Rigged& operator=(const Rigged&) = delete;
};

/* The ways a file gets its name, as a file system lets it. */
enum class Way {
  kLinked,    /* a first write, hard links made */
  kRenamed,   /* a first write where linking is denied */
  kMadeEmpty, /* a first write where neither links nor renames that never
               * replace are made */
  kReplaced   /* a write over the file there */
};

const char kOldText[] = "[Update]\nHost=old.test\n";
const char kNewText[] = "[Update]\nHost=new.test\n";

Rigging rigFor(Way way) {
  Rigging rig;
  rig.linksDenied = way == Way::kRenamed || way == Way::kMadeEmpty;
  rig.noReplaceDenied = way == Way::kMadeEmpty;
  return rig;
}

/* The names in the folder, sorted. */
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* entries = ::opendir(folder.c_str());
  if (entries == nullptr) return names;
  while (const struct dirent* entry = ::readdir(entries)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(entries);
  std::sort(names.begin(), names.end());
  return names;
}

const std::vector<std::string> kTheFileAlone = {"MorphodrillSpanishApp.conf"};

/* How a writer in a child ended. */
enum class Ended { kKilled, kStored, kNotStored, kLost };

/* Stores /Update/Host in a forked writer rigged so. */
Ended writeInChild(const Rigging& rig, const std::string& host) {
  const pid_t child = ::fork();
  if (child == 0) {
    g_rig = rig;
    ::_exit(WriteSetting("/Update/Host", wxString(host)) ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return Ended::kLost;
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return Ended::kKilled;
  if (!WIFEXITED(status)) return Ended::kLost;
  return WEXITSTATUS(status) == 0 ? Ended::kStored : Ended::kNotStored;
}

/* The file's text; "-" where there is no file. */
std::string whatIsLeft(const TempConfigHome& home) {
  struct stat status;
  if (::lstat(home.storeFile().c_str(), &status) != 0) return "-";
  return readWholeFile(home.storeFile());
}

/* The next write after whatever a writer left: stored, without a word,
 * on the text that was left, and nothing left beside the file. */
void expectTheNextWriteStored(const TempConfigHome& home, const std::string& left) {
  testing::internal::CaptureStderr();
  EXPECT_TRUE(WriteSetting("/Options/PlaySounds", false));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(home.storeText(), (left == "-" ? "" : left) + "[Options]\nPlaySounds=0\n");
  EXPECT_EQ(namesIn(home.home()), kTheFileAlone);
}

/* An instant a writer is killed at, and what it leaves: "-" no file. */
struct Kill {
  const char* what;
  Way way;
  const char* call;
  On on;
  At at;
  std::string left;
};

/* Kills a writer of the new text at each instant (a replace over the old
 * text), with its bytes held back until synced where writeBack is set,
 * and checks what it left and that the next write is stored on it. */
void expectWhatEachKillLeaves(const std::vector<Kill>& kills, bool writeBack) {
  for (const Kill& c : kills) {
    SCOPED_TRACE(c.what);
    const TempConfigHome home;
    if (c.way == Way::kReplaced) writeWholeFile(home.storeFile(), kOldText);
    Rigging rig = rigFor(c.way);
    rig.call = c.call;
    rig.on = c.on;
    rig.at = c.at;
    rig.act = Act::kDie;
    rig.writeBack = writeBack;
    if (writeInChild(rig, "new.test") != Ended::kKilled) {
      ADD_FAILURE() << "the instant never came";
      continue;
    }
    const std::string left = whatIsLeft(home);
    EXPECT_EQ(left, c.left);
    expectTheNextWriteStored(home, left);
  }
}

/* A writer killed at each instant of its write, on each way: what the
 * next writer finds is no file, the old text or the new, whole; never an
 * empty file, but where a file system has neither hard links nor renames
 * that never replace, and the file was made empty to bear the name.  The
 * next write is stored, and leaves no copy beside the file. */
TEST(SettingsStoreCrash, AWriterKilledAtEachInstantLeavesNoEmptyFileAndStopsNoLaterWrite) {
  const std::string none = "-", empty = "", was = kOldText, now = kNewText;
  const std::vector<Kill> kills = {
      {"before the copy exists", Way::kLinked, "openat", On::kCopy, At::kBefore, none},
      {"the copy made, before it is written", Way::kLinked, "write", On::kCopy, At::kBefore,
       none},
      {"halfway through writing", Way::kLinked, "write", On::kCopy, At::kHalfway, none},
      {"before the copy is synced", Way::kLinked, "fsync", On::kCopy, At::kBefore, none},
      {"once the copy is synced", Way::kLinked, "fsync", On::kCopy, At::kAfter, none},
      {"at the link", Way::kLinked, "linkat", On::kCopy, At::kAfter, now},
      {"before the copy's name is removed", Way::kLinked, "unlinkat", On::kCopy, At::kBefore,
       now},
      {"once the copy's name is removed", Way::kLinked, "unlinkat", On::kCopy, At::kAfter,
       now},
      {"once the folder is synced", Way::kLinked, "fsync", On::kFolder, At::kAfter, now},
      {"links denied, halfway through writing", Way::kRenamed, "write", On::kCopy,
       At::kHalfway, none},
      {"links denied, once the copy is synced", Way::kRenamed, "fsync", On::kCopy, At::kAfter,
       none},
      {"links denied, at the rename", Way::kRenamed, "renameat2", On::kCopy, At::kAfter, now},
      {"links denied, once the folder is synced", Way::kRenamed, "fsync", On::kFolder,
       At::kAfter, now},
      {"neither, once the copy is synced", Way::kMadeEmpty, "fsync", On::kCopy, At::kAfter,
       none},
      {"neither, the file made empty", Way::kMadeEmpty, "openat", On::kFile, At::kAfter,
       empty},
      {"neither, at the rename", Way::kMadeEmpty, "renameat", On::kCopy, At::kAfter, now},
      {"a replace, the copy made", Way::kReplaced, "write", On::kCopy, At::kBefore, was},
      {"a replace, halfway through writing", Way::kReplaced, "write", On::kCopy, At::kHalfway,
       was},
      {"a replace, before the copy is synced", Way::kReplaced, "fsync", On::kCopy, At::kBefore,
       was},
      {"a replace, before the rename", Way::kReplaced, "renameat", On::kCopy, At::kBefore,
       was},
      {"a replace, at the rename", Way::kReplaced, "renameat", On::kCopy, At::kAfter, now},
      {"a replace, once the folder is synced", Way::kReplaced, "fsync", On::kFolder,
       At::kAfter, now},
  };
  expectWhatEachKillLeaves(kills, false);
}

/* A watch of the folder for the file's name: its making, a link or a
 * rename to it. */
int watchTheName(const TempConfigHome& home) {
  const int watch = ::inotify_init1(IN_CLOEXEC);
  if (watch >= 0 && ::inotify_add_watch(watch, home.home().c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
    ::close(watch);
    return -1;
  }
  return watch;
}

/* Waits until the settings file's name appears in the watched folder;
 * false when it does not within the time (0: what has been seen). */
bool awaitTheName(int watch, int milliseconds) {
  const auto give_up =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  alignas(struct inotify_event) char events[4096];
  do {
    struct pollfd ready = {watch, POLLIN, 0};
    if (::poll(&ready, 1, milliseconds == 0 ? 0 : 10) <= 0) continue;
    const ssize_t length = ::read(watch, events, sizeof(events));
    for (ssize_t at = 0; at < length;) {
      const struct inotify_event* event = reinterpret_cast<struct inotify_event*>(events + at);
      if (event->len > 0 && std::string(event->name) == kTheFileAlone[0]) return true;
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
    }
  } while (std::chrono::steady_clock::now() < give_up);
  return false;
}

/* Every call of a write that fails drops the change with a line that
 * names the call's own cause, and leaves the folder as it was: the file's
 * name never appeared, nor was another file put under it, but for the
 * empty file made where there are neither links nor renames that never
 * replace, which goes again. */
TEST(SettingsStore, AFailedCallNamesItsCause) {
  const struct {
    Way way;
    const char* call;
    On on;
    int error; /* a write of 0 writes nothing */
    const char* cause;
    bool named; /* the file made empty under its name */
  } cases[] = {
      {Way::kLinked, "openat", On::kCopy, EACCES, "Permission denied", false},
      {Way::kLinked, "flock", On::kCopy, ENOLCK, "No locks available", false},
      {Way::kLinked, "write", On::kCopy, ENOSPC, "No space left on device", false},
      {Way::kLinked, "write", On::kCopy, 0, "Input/output error", false},
      {Way::kLinked, "fsync", On::kCopy, EIO, "Input/output error", false},
      {Way::kRenamed, "renameat2", On::kCopy, EDQUOT, "Disk quota exceeded", false},
      {Way::kMadeEmpty, "openat", On::kFile, EACCES, "Permission denied", false},
      {Way::kMadeEmpty, "renameat", On::kCopy, EIO, "Input/output error", true},
      {Way::kReplaced, "openat", On::kCopy, EMFILE, "Too many open files", false},
      {Way::kReplaced, "flock", On::kCopy, ENOLCK, "No locks available", false},
      {Way::kReplaced, "write", On::kCopy, 0, "Input/output error", false},
      {Way::kReplaced, "write", On::kCopy, EFBIG, "File too large", false},
      {Way::kReplaced, "fsync", On::kCopy, EIO, "Input/output error", false},
      {Way::kReplaced, "renameat", On::kCopy, EIO, "Input/output error", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " " + c.cause);
    const TempConfigHome home;
    if (c.way == Way::kReplaced) writeWholeFile(home.storeFile(), kOldText);
    const std::vector<std::string> before = namesIn(home.home());
    const int watch = watchTheName(home);
    ASSERT_GE(watch, 0);
    Rigging rig = rigFor(c.way);
    rig.call = c.call;
    rig.on = c.on;
    rig.act = Act::kFail;
    rig.error = c.error;
    testing::internal::CaptureStderr();
    bool stored = true;
    {
      const Rigged rigged(rig);
      stored = WriteSetting("/Update/Host", wxString("new.test"));
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(stored);
    EXPECT_EQ(said, "The settings file " + home.storeFile() + " cannot be written (" +
                        c.cause + "): the change of /Update/Host is dropped and the program "
                        "goes on with " +
                        (c.way == Way::kReplaced ? "the file's values.\n" : "its defaults.\n"));
    EXPECT_EQ(namesIn(home.home()), before);
    EXPECT_EQ(whatIsLeft(home), c.way == Way::kReplaced ? kOldText : "-");
    EXPECT_EQ(awaitTheName(watch, 0), c.named);
    ::close(watch);
  }
}

/* A change is answered stored only once every step that makes it last
 * is done: the copy synced, its name given and the folder synced.  Each
 * of the three failing, on every way, with each error the system gives
 * such a call: a copy not synced drops the change and leaves the file as
 * it was; a folder that cannot be opened or synced leaves the new text
 * under the name, but the change may be lost in a crash, and one line
 * names it and the cause.  A file system that cannot sync a folder at
 * all (EINVAL) stores as it always did. */
TEST(SettingsStore, AChangeIsStoredOnlyOnceItsFolderIsSynced) {
  const struct {
    const char* what;
    const char* call;
    On on;
    std::vector<int> errors;
  } steps[] = {
      {"the copy's sync", "fsync", On::kCopy, {EIO, EROFS, ENOSPC, EDQUOT}},
      {"the folder's opening", "openat", On::kFolder, {EMFILE, ENFILE, ENOMEM, EACCES}},
      {"the folder's sync", "fsync", On::kFolder, {EIO, EROFS, ENOSPC, EDQUOT, EINVAL}},
  };
  for (const Way way : {Way::kLinked, Way::kRenamed, Way::kMadeEmpty, Way::kReplaced}) {
    for (const auto& step : steps) {
      for (const int error : step.errors) {
        SCOPED_TRACE(std::string(step.what) + " failing with " + std::strerror(error) +
                     ", way " + std::to_string(static_cast<int>(way)));
        const TempConfigHome home;
        if (way == Way::kReplaced) writeWholeFile(home.storeFile(), kOldText);
        Rigging rig = rigFor(way);
        rig.call = step.call;
        rig.on = step.on;
        rig.act = Act::kFail;
        rig.error = error;
        rig.times = 100; /* every such call: the sweep's look at the folder too */
        testing::internal::CaptureStderr();
        bool stored = false;
        {
          const Rigged rigged(rig);
          stored = WriteSetting("/Update/Host", wxString("new.test"));
        }
        const std::string said = testing::internal::GetCapturedStderr();
        const bool copy = step.on == On::kCopy;
        const bool noWayToSync = !copy && error == EINVAL;
        EXPECT_EQ(stored, noWayToSync);
        const std::string file = "The settings file " + home.storeFile();
        const std::string cause = std::string(" (") + std::strerror(error) + "): ";
        if (noWayToSync) {
          EXPECT_EQ(said, "");
        } else if (copy) {
          EXPECT_EQ(said,
                    file + " cannot be written" + cause +
                        "the change of /Update/Host is dropped and the program goes on "
                        "with " +
                        (way == Way::kReplaced ? "the file's values.\n" : "its defaults.\n"));
        } else {
          EXPECT_EQ(said, file + " cannot be synced to the disk" + cause +
                              "the change of /Update/Host may be lost in a crash and the "
                              "program goes on with the file's values.\n");
        }
        const std::string before = way == Way::kReplaced ? kOldText : "-";
        EXPECT_EQ(whatIsLeft(home), copy ? before : kNewText);
        EXPECT_EQ(namesIn(home.home()),
                  copy && way != Way::kReplaced ? std::vector<std::string>{} : kTheFileAlone);
        wxString host;
        EXPECT_EQ(ReadSetting("/Update/Host", host), !copy || way == Way::kReplaced);
        if (!copy) {
          EXPECT_EQ(host, "new.test");
        }
      }
    }
  }
}

/* What a rig that only counts does at each instant it meets. */
void countOnly() {}

/* The way's rig, failing every sync of the kind with the error, or, where
 * the error is 0, counting in g_met each one that succeeds. */
Rigging syncsRigged(Way way, On on, int error) {
  Rigging rig = rigFor(way);
  rig.call = "fsync";
  rig.on = on;
  rig.at = error == 0 ? At::kAfter : At::kBefore;
  rig.act = error == 0 ? Act::kCall : Act::kFail;
  rig.then = countOnly;
  rig.error = error;
  rig.times = 100;
  return rig;
}

/* The line of a change that is in the file but may be lost in a crash. */
std::string mayBeLostLine(const std::string& file, int error) {
  return "The settings file " + file + " cannot be synced to the disk (" +
         std::strerror(error) +
         "): the change of /Update/Host may be lost in a crash and the program goes on with "
         "the file's values.\n";
}

/* A change whose folder could not be synced is in the file, but may be
 * lost in a crash.  The same value written again finds it there, which is
 * no proof that the disk has it: that write answers stored only once it
 * has synced the file and its folder itself (while another copy holds the
 * lock as well), and else says the change may be lost (a sync that fails
 * again: the file system turned read-only, or the file's own sync
 * failing).  Once a write has synced them, later writes of the value sync
 * nothing. */
TEST(SettingsStore, AValueTheFileHoldsIsStoredOnlyOnceTheDiskHasIt) {
  const struct {
    const char* what;
    Way way;
    int error;     /* the first write's folder sync fails with it */
    On againFails; /* the sync that fails again, with the error; kOther: none */
    bool locked;   /* another copy holds the lock as the value is written again */
  } cases[] = {
      {"a replace, its folder's sync failing once", Way::kReplaced, EIO, On::kOther, false},
      {"a first write, failing once", Way::kLinked, EIO, On::kOther, false},
      {"links denied, failing once", Way::kRenamed, EIO, On::kOther, false},
      {"neither, failing once", Way::kMadeEmpty, EIO, On::kOther, false},
      {"a replace, the file system read-only after", Way::kReplaced, EROFS, On::kFolder,
       false},
      {"a first write, read-only after", Way::kLinked, EROFS, On::kFolder, false},
      {"a replace, the file's sync failing next", Way::kReplaced, EIO, On::kFile, false},
      {"a replace, another copy holding the lock next", Way::kReplaced, EIO, On::kOther, true},
      {"a replace, read-only after, the lock held", Way::kReplaced, EROFS, On::kFolder, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempConfigHome home;
    if (c.way == Way::kReplaced) writeWholeFile(home.storeFile(), kOldText);
    Rigging first = syncsRigged(c.way, On::kFolder, c.error);
    first.times = c.againFails == On::kFolder ? 100 : 1;
    testing::internal::CaptureStderr();
    {
      const Rigged rigged(first);
      EXPECT_FALSE(WriteSetting("/Update/Host", wxString("new.test")));
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              mayBeLostLine(home.storeFile(), c.error));
    ASSERT_EQ(whatIsLeft(home), kNewText);

    const bool fails = c.againFails != On::kOther;
    const int held = c.locked ? holdLock(home.storeFile()) : -1;
    testing::internal::CaptureStderr();
    SettingWrite again = SettingWrite::kFailed;
    int synced = 0;
    {
      const Rigged rigged(
          syncsRigged(c.way, fails ? c.againFails : On::kFolder, fails ? c.error : 0));
      again = WriteSettingNow("/Update/Host", wxString("new.test"), IfLocked::kDrop);
      synced = g_met;
    }
    if (held >= 0) ::close(held);
    const std::string said = testing::internal::GetCapturedStderr();
    if (fails) {
      EXPECT_EQ(again, SettingWrite::kFailed);
      EXPECT_EQ(said, mayBeLostLine(home.storeFile(), c.error));
    } else {
      EXPECT_EQ(again, SettingWrite::kStored);
      EXPECT_EQ(said, "");
      EXPECT_EQ(synced, 1) << "folder syncs";
    }

    /* The disk sound again: stored, and then known to be. */
    testing::internal::CaptureStderr();
    EXPECT_TRUE(WriteSetting("/Update/Host", wxString("new.test")));
    {
      const Rigged rigged(syncsRigged(c.way, On::kFolder, 0));
      EXPECT_TRUE(WriteSetting("/Update/Host", wxString("new.test")));
      EXPECT_EQ(g_met, 0) << "folder syncs of a value known to be on the disk";
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(whatIsLeft(home), kNewText);
    EXPECT_EQ(namesIn(home.home()), kTheFileAlone);
  }
}

/* A file system that cannot sync a file or a folder at all answers each
 * sync with EINVAL.  It keeps what it is given as it keeps it, and nothing
 * more can be done there: every change is stored, on each way the file
 * gets its name, and so is the value a file written by hand holds, once
 * both syncs were asked for. */
TEST(SettingsStore, OnAFileSystemThatCannotSyncEveryChangeIsStored) {
  const struct {
    const char* what;
    Way way;
    const char* text; /* the file's before the write; null: none */
  } cases[] = {
      {"a first write", Way::kLinked, nullptr},
      {"links denied", Way::kRenamed, nullptr},
      {"neither", Way::kMadeEmpty, nullptr},
      {"a replace", Way::kReplaced, kOldText},
      {"the value written by hand", Way::kReplaced, kNewText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempConfigHome home;
    if (c.text != nullptr) writeWholeFile(home.storeFile(), c.text);
    testing::internal::CaptureStderr();
    bool stored = false;
    std::vector<int> given;
    {
      const Rigged rigged(rigFor(c.way));
      g_plan = Plan();
      g_plan.failing = "fsync";
      g_plan.error = EINVAL;
      g_plan.counting = true;
      stored = WriteSetting("/Update/Host", wxString("new.test"));
      given = g_plan.given;
      g_plan = Plan();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(stored);
    EXPECT_EQ(std::count(given.begin(), given.end(), EINVAL), 2)
        << "the syncs of the file and of its folder";
    EXPECT_EQ(whatIsLeft(home), kNewText);
    EXPECT_EQ(namesIn(home.home()), kTheFileAlone);
  }
}

/* Another copy of the program that opens the file the moment it bears
 * its name finds its whole text, and cannot take its lock from the
 * writer, which holds it until it is done. */
std::string g_textSeen;
bool g_lockTaken = false;

void openAsAnotherCopy() {
  const int fd = ::open(GetSettingsFilePath().c_str(), O_RDONLY | O_CLOEXEC);
  g_textSeen = fd < 0 ? "-" : readWholeFile(GetSettingsFilePath());
  g_lockTaken = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (fd >= 0) ::close(fd);
}

TEST(SettingsStore, AFileBearsItsNameOnlyWholeAndLocked) {
  const struct {
    const char* what;
    Way way;
    const char* call; /* that gives the name */
  } cases[] = {
      {"linked", Way::kLinked, "linkat"},
      {"links denied", Way::kRenamed, "renameat2"},
      {"neither", Way::kMadeEmpty, "renameat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempConfigHome home;
    g_textSeen = "";
    g_lockTaken = true;
    Rigging rig = rigFor(c.way);
    rig.call = c.call;
    rig.on = On::kCopy;
    rig.at = At::kAfter;
    rig.act = Act::kCall;
    rig.then = openAsAnotherCopy;
    bool stored = false;
    {
      const Rigged rigged(rig);
      stored = WriteSetting("/Update/Host", wxString("new.test"));
    }
    EXPECT_TRUE(stored);
    EXPECT_EQ(g_textSeen, kNewText);
    EXPECT_FALSE(g_lockTaken);
    EXPECT_EQ(namesIn(home.home()), kTheFileAlone);
  }
}

/* Another copy of the program that makes the file in the instant before
 * this one gives its copy the name: this one finds the name taken, and
 * stores its entry in the file the other made. */
void writeAsAnotherCopy() {
  const pid_t other = ::fork();
  if (other == 0) ::_exit(WriteSetting("/Options/PlaySounds", false) ? 0 : 1);
  int status = 0;
  EXPECT_EQ(::waitpid(other, &status, 0), other);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other copy stored nothing";
}

TEST(SettingsStore, TwoFirstWritesAtOneInstantKeepBothEntries) {
  const struct {
    const char* what;
    Way way;
    const char* call; /* that would give the name */
    On on;
  } cases[] = {
      {"linked", Way::kLinked, "linkat", On::kCopy},
      {"links denied", Way::kRenamed, "renameat2", On::kCopy},
      {"neither", Way::kMadeEmpty, "openat", On::kFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempConfigHome home;
    Rigging rig = rigFor(c.way);
    rig.call = c.call;
    rig.on = c.on;
    rig.act = Act::kCall;
    rig.then = writeAsAnotherCopy;
    testing::internal::CaptureStderr();
    bool stored = false;
    {
      const Rigged rigged(rig);
      stored = WriteSetting("/Update/Host", wxString("new.test"));
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(stored);
    EXPECT_EQ(whatIsLeft(home), "[Options]\nPlaySounds=0\n[Update]\nHost=new.test\n");
    EXPECT_EQ(namesIn(home.home()), kTheFileAlone);
  }
}

/* A sweep of another writer may take a copy for a dead writer's in the
 * instant between its making and its lock; the writer makes another and
 * stores its change, as if nothing happened. */
TEST(SettingsStore, ACopySweptBeforeItsLockIsMadeAgain) {
  const struct {
    const char* what;
    Way way;
    Act act;
  } cases[] = {
      {"a first write, the sweep gone", Way::kLinked, Act::kSweep},
      {"a first write, the sweep still locking", Way::kLinked, Act::kSweepHeld},
      {"a replace, the sweep gone", Way::kReplaced, Act::kSweep},
      {"a replace, the sweep still locking", Way::kReplaced, Act::kSweepHeld},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempConfigHome home;
    if (c.way == Way::kReplaced) writeWholeFile(home.storeFile(), kOldText);
    Rigging rig = rigFor(c.way);
    rig.call = "flock";
    rig.on = On::kCopy;
    rig.act = c.act;
    testing::internal::CaptureStderr();
    bool stored = false;
    {
      const Rigged rigged(rig);
      stored = WriteSetting("/Update/Host", wxString("new.test"));
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(stored);
    EXPECT_EQ(whatIsLeft(home), kNewText);
    EXPECT_EQ(namesIn(home.home()), kTheFileAlone);
  }
}

/* Starts a first write of the host in a forked writer of the way, and
 * answers it (-1: none) once the writer is about to write. */
pid_t startFirstWrite(Way way, const std::string& host) {
  int go[2];
  if (::pipe(go) != 0) return -1;
  const pid_t writer = ::fork();
  if (writer == 0) {
    g_rig = rigFor(way);
    const bool told = ::write(go[1], "w", 1) == 1;
    ::_exit(told && WriteSetting("/Update/Host", wxString(host)) ? 0 : 1);
  }
  ::close(go[1]);
  char word = 0;
  const bool told = writer > 0 && ::read(go[0], &word, 1) == 1;
  ::close(go[0]);
  return told ? writer : -1;
}

/* First writes of a 300 KB value killed over and over, every other time
 * the moment the file's name appears, else after a random delay within
 * the time such a writer takes here from its start to its end; half of
 * them where linking is denied.  After every kill there is no file or the
 * whole text, the next write is stored and no copy is left.  At most 60
 * kills and 60 s. */
TEST(SettingsStoreCrash, FirstWritesKilledAtRandomLeaveNoEmptyFile) {
  const TempConfigHome home;
  const std::string host(300 * 1000, 'h');
  const std::string whole = "[Update]\nHost=" + host + "\n";
  const auto started = std::chrono::steady_clock::now();
  const pid_t timed = startFirstWrite(Way::kLinked, host);
  ASSERT_GT(timed, 0);
  const auto went = std::chrono::steady_clock::now();
  int status = 0;
  ASSERT_EQ(::waitpid(timed, &status, 0), timed);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const auto window = std::chrono::steady_clock::now() - went;
  const unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<long> delay(
      0, std::chrono::duration_cast<std::chrono::microseconds>(window).count());
  int kills = 0, whole_files = 0;
  for (; kills < 60 && std::chrono::steady_clock::now() - started < std::chrono::seconds(60);
       ++kills) {
    SCOPED_TRACE("kill " + std::to_string(kills));
    ASSERT_EQ(::unlink(home.storeFile().c_str()), 0);
    const bool at_the_name = kills % 2 == 0;
    const int watch = watchTheName(home);
    ASSERT_GE(watch, 0);
    const pid_t writer = startFirstWrite(kills % 4 < 2 ? Way::kLinked : Way::kRenamed, host);
    ASSERT_GT(writer, 0);
    if (at_the_name) {
      EXPECT_TRUE(awaitTheName(watch, 30000)) << "the file never bore its name";
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    }
    ::close(watch);
    ::kill(writer, SIGKILL);
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    const std::string left = whatIsLeft(home);
    EXPECT_TRUE(left == "-" || left == whole) << left.size() << " bytes left";
    whole_files += left == whole;
    expectTheNextWriteStored(home, left == whole ? whole : "-");
    if (HasFailure()) break;
  }
  std::cout << kills << " first writes killed: " << whole_files << " left the whole file, "
            << kills - whole_files << " none\n";
}

/* A power cut at each instant of a first write, on each way the file gets
 * its name: the disk holds the name from its giving, but the copy's bytes
 * only once they are synced.  What is left is no file or the whole one
 * (the empty file of the way with neither links nor renames that never
 * replace aside), and the next write stores on it. */
TEST(SettingsStoreCrash, APowerCutAtEachInstantOfAFirstWriteLeavesNoFileOrTheWholeOne) {
  const std::string none = "-", empty = "", now = kNewText;
  const std::vector<Kill> kills = {
      {"the copy written", Way::kLinked, "write", On::kCopy, At::kAfter, none},
      {"at the link", Way::kLinked, "linkat", On::kCopy, At::kAfter, now},
      {"before the copy's name is removed", Way::kLinked, "unlinkat", On::kCopy, At::kBefore,
       now},
      {"once the folder is synced", Way::kLinked, "fsync", On::kFolder, At::kAfter, now},
      {"links denied, the copy written", Way::kRenamed, "write", On::kCopy, At::kAfter, none},
      {"links denied, at the rename", Way::kRenamed, "renameat2", On::kCopy, At::kAfter, now},
      {"links denied, once the folder is synced", Way::kRenamed, "fsync", On::kFolder,
       At::kAfter, now},
      {"neither, the file made empty", Way::kMadeEmpty, "openat", On::kFile, At::kAfter,
       empty},
      {"neither, at the rename", Way::kMadeEmpty, "renameat", On::kCopy, At::kAfter, now},
      {"neither, once the folder is synced", Way::kMadeEmpty, "fsync", On::kFolder,
       At::kAfter, now},
  };
  expectWhatEachKillLeaves(kills, true);
}

/* A file system without modes or owners (FAT through FUSE: no hard
 * links, no rename that never replaces, and every change of a mode or an
 * owner refused) shows every file with the same mode and owner, so a
 * copy has the file's already: every change is stored, and the empty
 * file a writer killed in its instant leaves is filled by the next
 * write.  A file whose mode or owner differs from a new file's there is
 * read and never written, and each change says why. */
TEST(SettingsStore, OnAFileSystemWithoutModesOrOwnersEveryChangeIsStored) {
  const struct {
    int error;
    const char* cause;
  } refusals[] = {
      {ENOSYS, "Function not implemented"},
      {EPERM, "Operation not permitted"},
      {EOPNOTSUPP, "Operation not supported"},
  };
  for (const auto& r : refusals) {
    for (const bool killed : {false, true}) {
      SCOPED_TRACE(std::string(r.cause) + (killed ? ", after a writer killed" : ""));
      const TempConfigHome home;
      Rigging rig = rigFor(Way::kMadeEmpty);
      rig.modesDenied = r.error;
      std::string text;
      if (killed) {
        Rigging die = rig;
        die.call = "openat";
        die.on = On::kFile;
        die.at = At::kAfter;
        die.act = Act::kDie;
        ASSERT_EQ(writeInChild(die, "new.test"), Ended::kKilled);
        ASSERT_EQ(whatIsLeft(home), "");
      }
      testing::internal::CaptureStderr();
      std::vector<bool> stored;
      {
        const Rigged rigged(rig);
        stored.push_back(WriteSetting("/Update/Host", wxString("new.test")));
        stored.push_back(WriteSetting("/Options/PlaySounds", false));
        stored.push_back(WriteSetting("/Update/Host", wxString("other.test")));
      }
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
      EXPECT_EQ(stored, (std::vector<bool>{true, true, true}));
      EXPECT_EQ(whatIsLeft(home), "[Update]\nHost=other.test\n[Options]\nPlaySounds=0\n");
      EXPECT_EQ(namesIn(home.home()), kTheFileAlone);
    }

    /* Another mode, or another user's file where root writes (as
     * root alone can set): the refusal names itself, as before. */
    const std::string cause = std::string("cannot be written (") + r.cause + ")";
    const struct {
      const char* what;
      bool anotherUsers;
      int mode;
      std::string why;
    } others[] = {
        {"a file of another mode", false, 0644, cause},
        {"another user's file", true, 0600,
         r.error == EPERM ? "cannot be replaced without changing its owner or group" : cause},
    };
    for (const auto& o : others) {
      SCOPED_TRACE(std::string(r.cause) + ", " + o.what);
      if (o.anotherUsers && ::geteuid() != 0) continue;
      const uid_t owner = o.anotherUsers ? 1234 : ::geteuid();
      const TempConfigHome home;
      writeWholeFile(home.storeFile(), kOldText);
      ASSERT_EQ(::chmod(home.storeFile().c_str(), static_cast<mode_t>(o.mode)), 0);
      ASSERT_EQ(::chown(home.storeFile().c_str(), owner, static_cast<gid_t>(-1)), 0);
      Rigging rig = rigFor(Way::kMadeEmpty);
      rig.modesDenied = r.error;
      testing::internal::CaptureStderr();
      bool stored = true;
      {
        const Rigged rigged(rig);
        stored = WriteSetting("/Update/Host", wxString("new.test"));
      }
      EXPECT_FALSE(stored);
      EXPECT_EQ(testing::internal::GetCapturedStderr(),
                droppedLine(home.storeFile(), o.why, "/Update/Host"));
      EXPECT_EQ(whatIsLeft(home), kOldText);
      EXPECT_EQ(namesIn(home.home()), kTheFileAlone);
    }
  }
}

/* The other copy of the program in the test below, and the pipes it is
 * started by and tells its wait through. */
pid_t g_other = -1;
int g_otherGo = -1;
int g_otherWaits = -1;

/* The other copy finds the file's lock held. */
void tellTheLockWait() {
  const bool told = ::write(g_otherWaits, "w", 1) == 1;
  (void)told;
}

/* Called as the first writer is about to rename its copy over the empty
 * file it made: the other copy writes now, and this one goes on once the
 * other waits for the lock, or has ended. */
void letTheOtherWriteOverTheEmptyFile() {
  ASSERT_EQ(::write(g_otherGo, "w", 1), 1);
  char word = 0;
  struct pollfd ready = {g_otherWaits, POLLIN, 0};
  EXPECT_EQ(::poll(&ready, 1, 30000), 1) << "the other copy neither waited nor ended";
  EXPECT_GE(::read(g_otherWaits, &word, 1), 0);
}

/* Where the file is made empty under its name, another copy of the
 * program may open it at once: it finds the file locked, waits, and adds
 * its entry to the whole text once the first is done.  Neither change is
 * lost, and the other copy is told its change is stored only where it
 * is. */
TEST(SettingsStore, AFileMadeEmptyIsLockedBeforeItBearsItsName) {
  const TempConfigHome home;
  int go[2], waits[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(waits), 0);
  g_other = ::fork();
  ASSERT_GE(g_other, 0);
  if (g_other == 0) {
    ::close(go[1]);
    ::close(waits[0]);
    g_otherWaits = waits[1];
    char word = 0;
    if (::read(go[0], &word, 1) != 1) ::_exit(2);
    g_rig = rigFor(Way::kMadeEmpty);
    g_rig.call = "flock";
    g_rig.on = On::kFile;
    g_rig.at = At::kRefused;
    g_rig.act = Act::kCall;
    g_rig.then = tellTheLockWait;
    ::_exit(WriteSetting("/Options/PlaySounds", false) ? 0 : 1);
  }
  ::close(go[0]);
  ::close(waits[1]);
  g_otherGo = go[1];
  g_otherWaits = waits[0];
  Rigging rig = rigFor(Way::kMadeEmpty);
  rig.call = "renameat";
  rig.on = On::kCopy;
  rig.act = Act::kCall;
  rig.then = letTheOtherWriteOverTheEmptyFile;
  testing::internal::CaptureStderr();
  bool stored = false;
  {
    const Rigged rigged(rig);
    stored = WriteSetting("/Update/Host", wxString("new.test"));
  }
  int status = 0;
  EXPECT_EQ(::waitpid(g_other, &status, 0), g_other);
  ::close(g_otherGo);
  ::close(g_otherWaits);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(stored);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other copy stored nothing";
  EXPECT_EQ(whatIsLeft(home), "[Update]\nHost=new.test\n[Options]\nPlaySounds=0\n");
  EXPECT_EQ(namesIn(home.home()), kTheFileAlone);
}

/* A first write finds the file's name taken by another writer that made
 * it first, and then the file missing again, as a hand that removes it
 * over and over would leave it: it tries 8 times, then drops the change
 * and says so, leaving no copy.  (The name is taken 50 times here; a
 * writer that tried on would store at the 51st.) */
TEST(SettingsStore, AWriterThatFindsTheNameTakenAgainAndAgainGivesUpAfterEightTries) {
  const struct {
    const char* what;
    Way way;
    const char* call;
  } cases[] = {
      {"linked", Way::kLinked, "linkat"},
      {"links denied", Way::kRenamed, "renameat2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempConfigHome home;
    Rigging rig = rigFor(c.way);
    rig.call = c.call;
    rig.on = On::kCopy;
    rig.act = Act::kFail;
    rig.error = EEXIST;
    rig.times = 50;
    testing::internal::CaptureStderr();
    bool stored = true;
    int tries = 0;
    {
      const Rigged rigged(rig);
      stored = WriteSetting("/Update/Host", wxString("new.test"));
      tries = g_met;
    }
    EXPECT_FALSE(stored);
    EXPECT_EQ(tries, 8);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "The settings file " + home.storeFile() +
                  " cannot be written (File exists): the change of /Update/Host is dropped "
                  "and the program goes on with its defaults.\n");
    EXPECT_EQ(namesIn(home.home()), std::vector<std::string>{});
  }
}

/* A way to the settings file, drawn at random: the folder the
 * environment names plain, reached through a link (relative or
 * absolute), or missing with its parent; the file there, or a link to it
 * elsewhere, through one or two links; the file itself present or
 * missing; and, where the tests run as root, the links and what they
 * lead to another user's. */
struct Layout {
  bool folderLink;
  bool folderMissing;
  int fileLinks;
  bool relative;
  bool fileMissing;
  bool anotherUsers;
};

const uid_t kAnotherUser = 1234;

Layout drawLayout(std::mt19937& random) {
  std::uniform_int_distribution<int> coin(0, 1), links(0, 2);
  Layout layout;
  layout.folderMissing = coin(random) == 1 && coin(random) == 1;
  layout.folderLink = !layout.folderMissing && coin(random) == 1;
  layout.fileLinks = layout.folderMissing ? 0 : links(random);
  layout.relative = coin(random) == 1;
  layout.fileMissing = coin(random) == 1;
  layout.anotherUsers = ::geteuid() == 0 && coin(random) == 1;
  return layout;
}

std::string describe(const Layout& l) {
  return std::string(l.folderMissing ? "a missing folder"
                     : l.folderLink  ? "a folder link"
                                     : "a folder") +
         ", " + std::to_string(l.fileLinks) + " file links" +
         (l.relative ? " (relative)" : "") + (l.fileMissing ? ", no file" : ", a file") +
         (l.anotherUsers ? ", another user's" : "");
}

/* The links of the layout made last, and the text a name changed for
 * the write gets. */
std::vector<std::string> g_links;
std::string g_changedFile;
const char kChangedText[] = "[Update]\nHost=changed.test\n";

/* Makes the layout below the home and points the environment at it. */
void makeLayout(const TempConfigHome& home, const Layout& l) {
  const std::string real = home.file("real"), elsewhere = home.file("elsewhere");
  const uid_t owner = l.anotherUsers ? kAnotherUser : ::geteuid();
  g_links.clear();
  g_changedFile = home.file("changed");
  ASSERT_EQ(::mkdir(real.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
  std::string folder = real;
  if (l.folderMissing) {
    folder = home.file("new/sub");
  } else if (l.folderLink) {
    folder = home.file("conf");
    ASSERT_EQ(::symlink(l.relative ? "real" : real.c_str(), folder.c_str()), 0);
    g_links.push_back(folder);
  }
  ASSERT_EQ(::setenv("XDG_CONFIG_HOME", folder.c_str(), 1), 0);
  std::string name = real + "/" + kTheFileAlone[0];
  for (int i = 0; i < l.fileLinks; ++i) {
    const std::string target = elsewhere + "/link" + std::to_string(i + 1);
    const bool last = i + 1 == l.fileLinks;
    const std::string to = last ? elsewhere + "/target.conf" : target;
    std::string text = l.relative ? to.substr(to.rfind('/') + 1) : to;
    if (l.relative && i == 0) text = "../elsewhere/" + text;
    ASSERT_EQ(::symlink(text.c_str(), name.c_str()), 0);
    g_links.push_back(name);
    name = to;
  }
  if (!l.fileMissing && !l.folderMissing) writeWholeFile(name, kOldText);
  for (const std::string& path : {real, elsewhere, name}) {
    if (::access(path.c_str(), F_OK) == 0) {
      ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
    }
  }
  for (const std::string& link : g_links) ASSERT_EQ(::lchown(link.c_str(), owner, owner), 0);
}

/* Changes the name of a link on the way for a plain file of the user's,
 * or a folder's link for a folder, as a hand between two looks of the
 * writer; where there is no link, the file for a link to another. */
void changeAName() {
  if (g_links.empty()) {
    const std::string file = GetSettingsFilePath();
    const std::string beside = file + ".changing";
    if (::access(file.substr(0, file.rfind('/')).c_str(), F_OK) != 0)
      return; /* not made yet */
    writeWholeFile(g_changedFile, kChangedText);
    if (::symlink(g_changedFile.c_str(), beside.c_str()) != 0 ||
        ::rename(beside.c_str(), file.c_str()) != 0) {
      ADD_FAILURE() << "the file could not be changed for a link";
    }
    return;
  }
  const std::string link = g_links[static_cast<size_t>(g_plan.calls) % g_links.size()];
  struct stat status;
  const bool toFolder = ::stat(link.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
  bool changed = false;
  if (toFolder) {
    changed = ::unlink(link.c_str()) == 0 && ::mkdir(link.c_str(), 0700) == 0;
  } else {
    writeWholeFile(g_changedFile, kChangedText);
    changed = ::rename(g_changedFile.c_str(), link.c_str()) == 0;
  }
  if (!changed) ADD_FAILURE() << "the link " << link << " could not be changed";
}

/* Counts, fails or changes a name at the calls of one write of the host,
 * in a layout made afresh; what the write answered and said. */
struct Written {
  bool stored;
  std::string said;
  std::vector<int> given;
  int calls;
};

Written writeWithPlan(const Layout& layout, const Plan& plan, bool readBack) {
  const TempConfigHome home;
  makeLayout(home, layout);
  Written written{false, "", {}, 0};
  if (testing::Test::HasFatalFailure()) return written;
  testing::internal::CaptureStderr();
  g_plan = plan;
  g_plan.counting = true;
  errno = 0; /* as where no call failed before the write */
  written.stored = WriteSetting("/Update/Host", wxString("new.test"));
  g_plan.counting = false;
  written.said = testing::internal::GetCapturedStderr();
  written.given = g_plan.given;
  written.calls = g_plan.calls;
  /* Once a name on the way changed, what was stored is where the name
   * led when the writer followed it. */
  if (written.stored && readBack) {
    wxString host;
    EXPECT_TRUE(ReadSetting("/Update/Host", host) && host == "new.test")
        << "answered stored, but the file holds " << host;
  }
  return written;
}

/* The cause a line gives in brackets after what could not be done; ""
 * where it gives none. */
std::string causeIn(const std::string& line) {
  for (const char* cannot : {"cannot be written (", "cannot be synced to the disk ("}) {
    const size_t at = line.find(cannot);
    if (at == std::string::npos) continue;
    const size_t begin = at + std::strlen(cannot);
    return line.substr(begin, line.find(')', begin) - begin);
  }
  return "";
}

/* What a write said: nothing where it stored; else one line that names
 * the setting, and whose cause, if it gives one, is one a call gave. */
void expectATrueLine(const Written& w) {
  EXPECT_EQ(w.said.find("Success"), std::string::npos) << w.said;
  if (w.stored) {
    EXPECT_EQ(w.said, "");
    return;
  }
  EXPECT_EQ(std::count(w.said.begin(), w.said.end(), '\n'), 1) << w.said;
  EXPECT_NE(w.said.find(" the change of /Update/Host "), std::string::npos) << w.said;
  const std::string cause = causeIn(w.said);
  if (cause.empty()) return;
  const bool given = std::any_of(w.given.begin(), w.given.end(),
                                 [&](int error) { return cause == std::strerror(error); });
  EXPECT_TRUE(given) << "no call gave the cause of: " << w.said;
}

/* The walk to the file and the write in it, with each of their calls
 * failing in turn with an error drawn from those such calls give, and
 * with a name on the way changed before each call in turn: every write
 * either stores, silent, what a read then finds, or says one line of the
 * setting whose cause a call gave, never "Success"; where no call failed,
 * a link changed while it was followed is said to be. */
TEST(SettingsStore, EveryFailingPathOfTheWalkAndTheWriteSaysACauseACallGave) {
  const unsigned seed = 7401;
  std::mt19937 random(seed);
  const int errors[] = {EIO,    EACCES, ENOMEM, EROFS, ENOSPC,  EMFILE,      ENFILE,
                        EDQUOT, EPERM,  ENOENT, ELOOP, ENOTDIR, EWOULDBLOCK, EINTR,
                        EEXIST, EINVAL, ENOSYS, EXDEV, EBUSY,   ENAMETOOLONG};
  std::uniform_int_distribution<size_t> pick(0, sizeof(errors) / sizeof(errors[0]) - 1);
  int changesSaid = 0, fails = 0, failsStored = 0;
  for (int drawn = 0; drawn < 12; ++drawn) {
    const Layout layout = drawLayout(random);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", layout " + std::to_string(drawn) + ": " +
                 describe(layout));
    const Written plain = writeWithPlan(layout, Plan(), true);
    if (HasFatalFailure()) return;
    expectATrueLine(plain);
    for (int at = 1; at <= plain.calls + 1; ++at) {
      Plan fail;
      fail.failAt = at;
      fail.error = errors[pick(random)];
      SCOPED_TRACE("call " + std::to_string(at) + " failing with " +
                   std::strerror(fail.error));
      const Written w = writeWithPlan(layout, fail, true);
      expectATrueLine(w);
      ++fails;
      failsStored += w.stored;

      Plan change;
      change.changeAt = at;
      change.change = changeAName;
      SCOPED_TRACE("a name changed before call " + std::to_string(at));
      const Written c = writeWithPlan(layout, change, false);
      expectATrueLine(c);
      changesSaid +=
          c.said.find(" was replaced while the program followed it") != std::string::npos;
      if (HasFailure()) return;
    }
  }
  std::cout << fails << " failed calls (" << failsStored << " of them stored all the same), "
            << changesSaid << " links said to be replaced while followed\n";
  EXPECT_GT(changesSaid, 0) << "no change came between the walk's two looks at a link";
}

/* A writer that cannot look at a name once it holds a lock (every such
 * look failing, as a failing disk or a lack of memory makes it) has
 * learnt neither that the file was replaced nor that its copy was swept:
 * it says that cause at once, on a first write and on a replace, and
 * leaves the folder as it was. */
TEST(SettingsStore, ANameThatCannotBeLookedAtIsSaidWithItsOwnCause) {
  for (const bool replace : {false, true}) {
    for (const int error : {EIO, ENOMEM}) {
      SCOPED_TRACE(std::string(replace ? "a replace, " : "a first write, ") +
                   std::strerror(error));
      const TempConfigHome home;
      if (replace) writeWholeFile(home.storeFile(), kOldText);
      testing::internal::CaptureStderr();
      g_plan = Plan();
      g_plan.failing = "fstatat";
      g_plan.error = error;
      g_plan.counting = true;
      const bool stored = WriteSetting("/Update/Host", wxString("new.test"));
      g_plan = Plan();
      EXPECT_FALSE(stored);
      EXPECT_EQ(testing::internal::GetCapturedStderr(),
                "The settings file " + home.storeFile() + " cannot be written (" +
                    std::strerror(error) +
                    "): the change of /Update/Host is dropped and the program goes on with " +
                    (replace ? "the file's values.\n" : "its defaults.\n"));
      EXPECT_EQ(whatIsLeft(home), replace ? kOldText : "-");
      EXPECT_EQ(namesIn(home.home()), replace ? kTheFileAlone : std::vector<std::string>{});
    }
  }
}

/* The settings file, or its name where it is missing, replaced by a link
 * of the user's before each call of a write in turn, as a hand between
 * the walk's look at the name and the writer's open would: a write that
 * finds the link where it opens the file says that a link was put there,
 * never a loop of links that is not there, and every other write stores
 * or says a cause a call gave. */
TEST(SettingsStore, AFileReplacedByALinkAsItIsOpenedIsSaidToBe) {
  for (const bool missing : {false, true}) {
    const Layout layout{false, false, 0, false, missing, false};
    SCOPED_TRACE(describe(layout));
    const Written plain = writeWithPlan(layout, Plan(), true);
    int said = 0;
    for (int at = 1; at <= plain.calls; ++at) {
      SCOPED_TRACE("the file replaced before call " + std::to_string(at));
      Plan change;
      change.changeAt = at;
      change.change = changeAName;
      const Written w = writeWithPlan(layout, change, false);
      expectATrueLine(w);
      EXPECT_EQ(w.said.find("Too many levels of symbolic links"), std::string::npos) << w.said;
      said += w.said.find("cannot be written: a link was put in its place while the program "
                          "wrote it") != std::string::npos;
    }
    EXPECT_GT(said, 0) << "no link came between the walk's look and the open";
    std::cout << describe(layout) << ": a link put in the file's place said before " << said
              << " of the write's " << plain.calls << " calls\n";
  }
}

}  // namespace
