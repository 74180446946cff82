/*
 * The settings file on disk (settings_file.h).
 */
#include "settings_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>

const size_t kSettingsFileLimit = 1024 * 1024;
const int kLockWaitMs = 2000;
const char kCopyMark[] = ".morphodrill-tmp-";

namespace {

/* The random part of a copy's name. */
const size_t kCopyRandomLength = 6;
const char kLettersAndDigits[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
/* Names tried for a copy before a writer gives up: each is taken only by
 * another writer's copy of this instant, or a dead one, or swept in the
 * instant of its making. */
const int kCopyNameTries = 100;

size_t g_lockWaits = 0;

/* The file this process last brought to the disk with its name: its
 * status once the name was given, and then synced with its folder.  A
 * file of another status is not known to be there: another file, or this
 * one renamed, linked or written since, for each of those changes the
 * time of its last change of status. */
struct OnTheDisk {
  bool known;
  dev_t device;
  ino_t inode;
  struct timespec changed;
};
OnTheDisk g_onTheDisk = {false, 0, 0, {0, 0}};

bool knownOnTheDisk(const struct stat& file) {
  const OnTheDisk& known = g_onTheDisk;
  return known.known && known.device == file.st_dev && known.inode == file.st_ino &&
         known.changed.tv_sec == file.st_ctim.tv_sec &&
         known.changed.tv_nsec == file.st_ctim.tv_nsec;
}

void rememberOnTheDisk(const struct stat& file) {
  g_onTheDisk = OnTheDisk{true, file.st_dev, file.st_ino, file.st_ctim};
}

/* Reads the open file from its start, within the limit.  The size is
 * checked first, so that a huge or sparse file is never read, and the
 * reading stops past the limit in case the file grows. */
bool readOpenFile(int fd, std::string& bytes) {
  bytes.clear();
  struct stat status;
  if (::fstat(fd, &status) != 0) return false;
  if (!S_ISREG(status.st_mode)) {
    errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  const size_t size = static_cast<size_t>(status.st_size);
  size_t done = 0;
  /* One byte more than the file holds shows that it has ended. */
  bytes.resize(std::min(size, kSettingsFileLimit) + 1);
  while (size <= kSettingsFileLimit && done <= kSettingsFileLimit) {
    if (done == bytes.size()) bytes.resize(std::min(2 * done, kSettingsFileLimit + 1));
    const ssize_t count =
        ::pread(fd, &bytes[done], bytes.size() - done, static_cast<off_t>(done));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (count == 0) {
      bytes.resize(done);
      return true;
    }
    done += static_cast<size_t>(count);
  }
  bytes.clear();
  errno = EFBIG;
  return false;
}

/* A write that takes none of the bytes gives no cause of its own: it is
 * taken for the device's failure (EIO). */
bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t count = ::write(fd, text.data() + done, text.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (count == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<size_t>(count);
  }
  return true;
}

/* Brings what was written to the file or folder to the disk; false,
 * errno set, where it may not be there.  A file system with no way to
 * sync a file or a folder at all (EINVAL) keeps what it is given as it
 * keeps it, and there nothing more can be done for it. */
bool syncToTheDisk(int fd) { return ::fsync(fd) == 0 || errno == EINVAL; }

/* The text in the copy and on the disk, before the copy bears the file's
 * name, so that the name never leads to bytes not yet there. */
bool writeAndSync(int fd, const std::string& text) {
  return writeAll(fd, text) && syncToTheDisk(fd);
}

bool sameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

/* Whether the name in the folder leads to the open file; the file's
 * status into opened, when asked. */
bool leadsTo(int folder, const char* name, int fd, struct stat* opened = nullptr) {
  struct stat own, named;
  struct stat* file = opened != nullptr ? opened : &own;
  return ::fstat(fd, file) == 0 && ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         sameFile(*file, named);
}

/* Whether the name in the folder leads to the file of that status: 1; 0
 * where it is gone or leads elsewhere; -1, errno set, where it could not
 * be looked at, which tells neither. */
int namedAs(int folder, const char* name, const struct stat& file) {
  struct stat named;
  if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? 0 : -1;
  }
  return sameFile(named, file) ? 1 : 0;
}

int64_t nowMs() {
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

/* Takes the lock, waiting for another copy's until the deadline. */
bool lockBefore(int fd, int64_t deadline) {
  useconds_t pause = 1000;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || nowMs() >= deadline) return false;
    ++g_lockWaits;
    ::usleep(pause);
    if (pause < 50000) pause *= 2;
  }
}

bool isLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

/* Whether the name is one that a writer gives a copy of the file. */
bool isCopyName(const std::string& name, const std::string& file_name) {
  const std::string prefix = file_name + kCopyMark;
  if (name.size() != prefix.size() + kCopyRandomLength ||
      name.compare(0, prefix.size(), prefix) != 0) {
    return false;
  }
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     isLetterOrDigit);
}

/* A new name for a copy of the file. */
std::string newCopyName(const std::string& file_name) {
  static std::mt19937 random{std::random_device()()};
  std::uniform_int_distribution<size_t> pick(0, sizeof(kLettersAndDigits) - 2);
  std::string name = file_name + kCopyMark;
  for (size_t i = 0; i < kCopyRandomLength; ++i) name += kLettersAndDigits[pick(random)];
  return name;
}

/* Makes a new copy of the file, empty, 0600 and locked; -1 when it
 * cannot.  Another writer's sweep may take the copy for a dead writer's
 * in the instant between its making and its lock: the sweep then holds
 * the lock, or has removed the name, and another copy is made. */
int newLockedCopy(int folder, const std::string& file_name, std::string* copy) {
  for (int tries = 0; tries < kCopyNameTries; ++tries) {
    *copy = newCopyName(file_name);
    const int fd = ::openat(folder, copy->c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return -1;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    struct stat made;
    const int named =
        locked && ::fstat(fd, &made) == 0 ? namedAs(folder, copy->c_str(), made) : -1;
    if (named == 1) return fd;
    const int error = errno;
    const bool swept = named == 0 || (!locked && error == EWOULDBLOCK);
    if (!swept) ::unlinkat(folder, copy->c_str(), 0);
    ::close(fd);
    if (!swept) {
      errno = error;
      return -1;
    }
  }
  errno = EEXIST; /* no name was free */
  return -1;
}

/* Whether the name, locked, leads to what a dead writer can have left
 * (settings_file.h): its copy, a plain file of this user with that one
 * name, or, held by this writer, the file itself with the file's name and
 * the copy's alone.  Looked at once the lock is had, so that what goes is
 * what was found dead. */
bool leftByADeadWriter(int folder, const char* name, int fd, bool held) {
  struct stat opened;
  if (!leadsTo(folder, name, fd, &opened) || !S_ISREG(opened.st_mode)) {
    return false;
  }
  if (held) return opened.st_nlink == 2;
  return opened.st_uid == ::geteuid() && opened.st_nlink == 1;
}

/* Removes the copy if a dead writer left it: one whose lock no writer
 * holds, or the very file this writer holds locked (locked: its status,
 * null where it holds none), whose writer died between giving it the
 * file's name and removing the copy's.  No other writer can hold that
 * file's lock, so the sweep's own lock on the copy could not be had. */
void removeIfDead(int folder, const char* name, const struct stat* locked) {
  const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat opened;
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
    const bool held = locked != nullptr && sameFile(opened, *locked);
    if ((held || ::flock(fd, LOCK_EX | LOCK_NB) == 0) &&
        leftByADeadWriter(folder, name, fd, held)) {
      ::unlinkat(folder, name, 0);
    }
  }
  ::close(fd);
}

/* Gives the new file the old one's owner, group and permission bits
 * where they differ.  Only root, or an owner moving the file to another
 * of its groups, may give the owner and group.  A file system without
 * modes or owners (FAT) refuses to change either, but shows every file
 * with the same, so there the new file has them already. */
Replaced keepStatus(int fd, const struct stat& file) {
  struct stat made;
  if (::fstat(fd, &made) != 0) return Replaced::kFailed;
  if ((made.st_uid != file.st_uid || made.st_gid != file.st_gid) &&
      ::fchown(fd, file.st_uid, file.st_gid) != 0) {
    return errno == EPERM ? Replaced::kOwnerNotKept : Replaced::kFailed;
  }
  if ((made.st_mode & 07777) != (file.st_mode & 07777) &&
      ::fchmod(fd, file.st_mode & 07777) != 0) {
    return Replaced::kFailed;
  }
  return Replaced::kDone;
}

/* Whether this process may not read the folder, by its permission bits:
 * then it can neither list it nor open it to be synced. */
bool unreadable(int folder) {
  return ::faccessat(folder, ".", R_OK, AT_EACCESS) != 0 && errno == EACCES;
}

/* Brings the folder's entries to the disk, so that the name given to the
 * open file lasts a crash; false, errno set, where it may not.  A folder
 * that may be written but not read (-wx) cannot be opened to be synced:
 * there the file system that holds the file is synced whole. */
bool syncFolder(int folder, int file) {
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error == EACCES && unreadable(folder)) return ::syncfs(file) == 0;
    errno = error;
    return false;
  }
  const bool synced = syncToTheDisk(fd);
  const int error = errno;
  ::close(fd);
  errno = error;
  return synced;
}

/* What a name given to the open file becomes once its folder is synced,
 * or not; the file is known to be on the disk from then on. */
Replaced lasting(int folder, int file) {
  struct stat given;
  const bool looked = ::fstat(file, &given) == 0;
  if (!syncFolder(folder, file)) return Replaced::kNotSynced;
  if (looked) rememberOnTheDisk(given);
  return Replaced::kDone;
}

/* Brings the open file and the name in the folder that leads to it to the
 * disk, unless this process knows them there.  A write whose folder's
 * sync failed leaves its text under the name, and another copy of the
 * program may be writing it still, so a file is only taken to be on the
 * disk where this process brought it there. */
Replaced makeLasting(int folder, int file) {
  struct stat status;
  if (::fstat(file, &status) == 0 && knownOnTheDisk(status)) return Replaced::kDone;
  if (!syncToTheDisk(file)) return Replaced::kNotSynced;
  return lasting(folder, file);
}

/* The folder that holds the file the path leads to, through every link,
 * open as a path; -1, errno set, where it cannot be found.  It must hold
 * the open file under the name the path resolves to. */
int folderHolding(const std::string& path, int file) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return -1;
  const std::string real = resolved;
  std::free(resolved);
  const size_t slash = real.rfind('/');
  const std::string folder_path = slash == 0 ? "/" : real.substr(0, slash);
  const int folder = ::open(folder_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0 && !leadsTo(folder, real.c_str() + slash + 1, file)) {
    ::close(folder);
    errno = ENOENT; /* the name led elsewhere by then */
    return -1;
  }
  return folder;
}

}  // namespace

size_t SettingsLockWaits() { return g_lockWaits; }

Replaced MakeSettingsFileLasting(const std::string& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Replaced::kFailed;
  const int folder = folderHolding(file, fd);
  const Replaced result = folder < 0 ? Replaced::kFailed : makeLasting(folder, fd);
  const int error = errno;
  if (folder >= 0) ::close(folder);
  ::close(fd);
  errno = error;
  return result;
}

bool ReadSettingsFile(const std::string& file, std::string& bytes) {
  bytes.clear();
  /* Not blocking: a named pipe in the file's place must not hang the
   * program. */
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR;
  const bool ok = readOpenFile(fd, bytes);
  const int error = errno;
  ::close(fd);
  errno = error;
  return ok;
}

LockedSettingsFile::~LockedSettingsFile() {
  if (m_copy >= 0) {
    RemoveCopyName();
    ::close(m_copy);
  }
  if (m_fd >= 0) {
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
  }
}

/* Removed while the copy is locked, so that the name is still this
 * writer's. */
void LockedSettingsFile::RemoveCopyName() {
  if (!m_copyName.empty()) ::unlinkat(m_folder, m_copyName.c_str(), 0);
  m_copyName.clear();
}

Reached LockedSettingsFile::Lock(SettingsFolder& folder, int waitMs) {
  m_place = &folder;
  m_folder = folder.Fd();
  m_name = folder.Name();
  const int64_t deadline = nowMs() + waitMs;
  for (;;) {
    const Reached opened = Open();
    if (opened != Reached::kDone || m_fd < 0) return opened;
    const bool ok = lockBefore(m_fd, deadline) && ::fstat(m_fd, &m_status) == 0;
    /* Locked, and still the file under that name: another copy may have
     * replaced it while this one waited. */
    const int named = ok ? namedAs(m_folder, m_name.c_str(), m_status) : -1;
    const bool same = named == 1;
    const Reached checked = same ? folder.CheckFile(&m_status) : Reached::kFailed;
    if (checked == Reached::kDone) return checked;
    const int error = errno;
    ::close(m_fd);
    m_fd = -1;
    errno = error;
    if (named != 0) return checked; /* failed, or a file not to be written */
    if (nowMs() >= deadline) {
      errno = EWOULDBLOCK;
      return Reached::kFailed;
    }
  }
}

/* Opens the file, or makes its copy where it is missing and the links
 * that lead to it let it be made.  A link in its place is not opened: the
 * walk follows links, so one found here was put there since it looked. */
Reached LockedSettingsFile::Open() {
  m_fd = ::openat(m_folder, m_name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (m_fd >= 0) return Reached::kDone;
  if (errno == ELOOP) {
    struct stat named;
    if (::fstatat(m_folder, m_name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(named.st_mode)) {
      return Reached::kLinkInPlace;
    }
    errno = ELOOP;
    return Reached::kFailed;
  }
  if (errno != ENOENT) return Reached::kFailed;
  if (m_place->CheckFile(nullptr) != Reached::kDone) return Reached::kLinkNotFollowed;
  return MakeCopy();
}

/* The copy of a missing file is made as the folder would have it. */
Reached LockedSettingsFile::MakeCopy() {
  m_copy = newLockedCopy(m_folder, m_name, &m_copyName);
  if (m_copy < 0) {
    m_copyName.clear();
    return Reached::kFailed;
  }
  const Reached given = m_place->GiveToFolderOwner(m_copy);
  if (given != Reached::kDone) {
    const int error = errno;
    RemoveCopyName();
    ::close(m_copy);
    m_copy = -1;
    errno = error;
  }
  return given;
}

/* A writer holds its copy's lock from the copy's making, so a copy whose
 * lock can be had belongs to a writer that is gone.  The names are
 * counted once the dead writers' are gone. */
void LockedSettingsFile::RemoveDeadWritersCopies() {
  const int listed = ::openat(m_folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return;
  DIR* entries = ::fdopendir(listed);
  if (entries == nullptr) {
    ::close(listed);
    return;
  }
  const struct stat* locked = m_fd >= 0 ? &m_status : nullptr;
  while (const struct dirent* entry = ::readdir(entries)) {
    if (isCopyName(entry->d_name, m_name)) removeIfDead(m_folder, entry->d_name, locked);
  }
  ::closedir(entries);
  if (m_fd >= 0) ::fstat(m_fd, &m_status);
}

bool LockedSettingsFile::Read(std::string& bytes) {
  if (m_fd >= 0) return readOpenFile(m_fd, bytes);
  bytes.clear();
  return true;
}

bool LockedSettingsFile::ReadOnly() const {
  return m_fd >= 0 && ((m_status.st_mode & S_IWUSR) == 0 ||
                       ::faccessat(m_folder, m_name.c_str(), W_OK, 0) != 0);
}

bool LockedSettingsFile::HasOtherNames() const { return m_fd >= 0 && m_status.st_nlink > 1; }

/* The copy is renamed while still open, so that its lock holds until it
 * is the file. */
Replaced LockedSettingsFile::Replace(const std::string& bytes) {
  if (m_fd < 0) return Make(bytes);
  std::string copy;
  const int fd = newLockedCopy(m_folder, m_name, &copy);
  if (fd < 0) return Replaced::kFailed;
  Replaced result = keepStatus(fd, m_status);
  const bool renamed = result == Replaced::kDone && writeAndSync(fd, bytes) &&
                       ::renameat(m_folder, copy.c_str(), m_folder, m_name.c_str()) == 0;
  if (result == Replaced::kDone) result = renamed ? lasting(m_folder, fd) : Replaced::kFailed;
  const int error = errno;
  if (!renamed) ::unlinkat(m_folder, copy.c_str(), 0);
  ::close(fd);
  errno = error;
  return result;
}

/* The copy bears the file's name only once its whole text is on the
 * disk. */
Replaced LockedSettingsFile::Make(const std::string& bytes) {
  if (!writeAndSync(m_copy, bytes)) return Replaced::kFailed;
  const Replaced named = NameCopy();
  return named == Replaced::kDone ? lasting(m_folder, m_copy) : named;
}

Replaced LockedSettingsFile::MakeLasting() {
  return m_fd < 0 ? Replaced::kDone : makeLasting(m_folder, m_fd);
}

/* A hard link fails where the name is taken.  The file bears both names
 * until the copy's goes: a writer killed in between leaves the next one a
 * second name to remove (removeIfDead).  A rename that never replaces
 * does the same in one step, where linking is denied or the file system
 * has no links; it too may be missing (EINVAL). */
Replaced LockedSettingsFile::NameCopy() {
  if (::linkat(m_folder, m_copyName.c_str(), m_folder, m_name.c_str(), 0) == 0) {
    RemoveCopyName();
    return Replaced::kDone;
  }
  if (errno == EEXIST) return Replaced::kTaken;
  if (::renameat2(m_folder, m_copyName.c_str(), m_folder, m_name.c_str(), RENAME_NOREPLACE) ==
      0) {
    m_copyName.clear();
    return Replaced::kDone;
  }
  if (errno == EEXIST) return Replaced::kTaken;
  if (errno != EINVAL && errno != ENOSYS) return Replaced::kFailed;
  return NameCopyOverEmptyFile();
}

/* Where neither is made, the file is made empty under its name, locked,
 * and the copy renamed over it.  Another writer that opened the empty
 * file and took its lock first writes it, and this one starts over; the
 * empty file is removed again where this one cannot go on. */
Replaced LockedSettingsFile::NameCopyOverEmptyFile() {
  const int fd = ::openat(m_folder, m_name.c_str(),
                          O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return errno == EEXIST ? Replaced::kTaken : Replaced::kFailed;
  Replaced result = Replaced::kFailed;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) result = Replaced::kTaken;
  } else if (m_place->GiveToFolderOwner(fd) == Reached::kDone &&
             ::renameat(m_folder, m_copyName.c_str(), m_folder, m_name.c_str()) == 0) {
    m_copyName.clear();
    result = Replaced::kDone;
  }
  const int error = errno;
  struct stat made;
  if (result == Replaced::kFailed && ::fstat(fd, &made) == 0 && made.st_size == 0 &&
      leadsTo(m_folder, m_name.c_str(), fd)) {
    ::unlinkat(m_folder, m_name.c_str(), 0);
  }
  ::close(fd);
  errno = error;
  return result;
}
