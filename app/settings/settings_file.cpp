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
 * another writer's copy of this instant, or a dead one. */
const int kCopyNameTries = 100;

size_t g_lockWaits = 0;
void (*g_madePause)() = nullptr;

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

bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t count = ::write(fd, text.data() + done, text.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    done += static_cast<size_t>(count);
  }
  return true;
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
 * cannot.  A dead writer's copy is removed only once its lock is had, so
 * a copy whose lock someone else took first is given up. */
int newLockedCopy(int folder, const std::string& file_name, std::string* copy) {
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < kCopyNameTries; ++tries) {
    *copy = newCopyName(file_name);
    fd = ::openat(folder, copy->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
  const int error = errno;
  ::unlinkat(folder, copy->c_str(), 0);
  ::close(fd);
  errno = error;
  return -1;
}

/* Removes the copy if it is a plain file whose lock no writer holds.  The
 * name is checked again once locked, so that what goes is what was
 * found dead. */
void removeIfDead(int folder, const char* name) {
  const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat opened, named;
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
      ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
    ::unlinkat(folder, name, 0);
  }
  ::close(fd);
}

/* Gives the new file the old one's owner and group where they differ,
 * which only root, or an owner moving the file to another of its groups,
 * may do. */
bool keepOwner(int fd, const struct stat& file) {
  struct stat made;
  if (::fstat(fd, &made) == 0 && made.st_uid == file.st_uid && made.st_gid == file.st_gid) {
    return true;
  }
  return ::fchown(fd, file.st_uid, file.st_gid) == 0;
}

/* Brings the folder's new entry to the disk, so that the rename lasts.  A
 * file system that cannot sync a folder has the file in place all the
 * same, so a failure here is let be. */
void syncFolder(int folder) {
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

size_t SettingsLockWaits() { return g_lockWaits; }

void SetSettingsFileMadePause(void (*pause)()) { g_madePause = pause; }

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
  if (m_fd < 0) return;
  if (m_made) RemoveMadeFile();
  ::flock(m_fd, LOCK_UN);
  ::close(m_fd);
}

/* Only the file that was made, still empty, under its name: a hand that
 * put text in it or another file in its place keeps what it made. */
void LockedSettingsFile::RemoveMadeFile() {
  struct stat opened, named;
  if (::fstat(m_fd, &opened) == 0 && opened.st_size == 0 &&
      ::fstatat(m_folder, m_name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
    ::unlinkat(m_folder, m_name.c_str(), 0);
  }
}

Reached LockedSettingsFile::Lock(SettingsFolder& folder, int waitMs) {
  m_folder = folder.Fd();
  m_name = folder.Name();
  const int64_t deadline = nowMs() + waitMs;
  for (;;) {
    const Reached opened = Open(folder);
    if (opened != Reached::kDone) return opened;
    struct stat now;
    const bool ok = lockBefore(m_fd, deadline) && ::fstat(m_fd, &m_status) == 0;
    /* Locked, and still the file under that name: another copy may have
     * replaced it while this one waited. */
    const bool same = ok &&
                      ::fstatat(m_folder, m_name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                      now.st_dev == m_status.st_dev && now.st_ino == m_status.st_ino;
    const Reached checked = same ? folder.CheckFile(&m_status) : Reached::kFailed;
    if (checked == Reached::kDone) return checked;
    const int error = errno;
    ::close(m_fd);
    m_fd = -1;
    errno = error;
    if (!ok || same) return checked; /* failed, or a file not to be written */
    if (nowMs() >= deadline) {
      errno = EWOULDBLOCK;
      return Reached::kFailed;
    }
  }
}

/* Opens the file, or makes it where it is missing and the links that
 * lead to it let it be made; a link in its place is not opened. */
Reached LockedSettingsFile::Open(SettingsFolder& folder) {
  m_made = false;
  for (;;) {
    m_fd = ::openat(m_folder, m_name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (m_fd >= 0) return Reached::kDone;
    if (errno != ENOENT) return Reached::kFailed;
    if (folder.CheckFile(nullptr) != Reached::kDone) return Reached::kLinkNotFollowed;
    const Reached made = Make(folder);
    if (made != Reached::kDone || m_fd >= 0) return made;
  }
}

/* The file is made empty, as the folder would have it, and locked before
 * it bears its name: a locked copy is given the name by a hard link.
 * Another writer that opened a file this one made before this one locked
 * it could hold it while this one's write fails, and this one could not
 * remove it.  Where the file system makes no hard links, the file is made
 * under its name.  Done without a file (m_fd < 0) when another writer
 * made it first. */
Reached LockedSettingsFile::Make(SettingsFolder& folder) {
  std::string copy;
  const int fd = newLockedCopy(m_folder, m_name, &copy);
  if (fd < 0) return Reached::kFailed;
  Reached given = folder.GiveToFolderOwner(fd);
  bool named = false, linkless = false;
  if (given == Reached::kDone) {
    named = ::linkat(m_folder, copy.c_str(), m_folder, m_name.c_str(), 0) == 0;
    linkless = !named && errno != EEXIST;
  }
  const int error = errno;
  ::unlinkat(m_folder, copy.c_str(), 0);
  if (!named) ::close(fd);
  errno = error;
  if (linkless) return MakeUnderItsName(folder);
  if (named) Made(fd);
  return given;
}

Reached LockedSettingsFile::MakeUnderItsName(SettingsFolder& folder) {
  const int fd = ::openat(m_folder, m_name.c_str(),
                          O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return errno == EEXIST ? Reached::kDone : Reached::kFailed;
  const Reached given = folder.GiveToFolderOwner(fd);
  if (given == Reached::kDone) {
    Made(fd);
    return given;
  }
  const int error = errno;
  ::close(fd);
  ::unlinkat(m_folder, m_name.c_str(), 0);
  errno = error;
  return given;
}

void LockedSettingsFile::Made(int fd) {
  m_fd = fd;
  m_made = true;
  if (g_madePause != nullptr) g_madePause();
}

/* Called with the file locked: a writer makes its copy only under that
 * lock, and locks the copy too, so a copy whose lock can be had belongs
 * to a writer that is gone. */
void LockedSettingsFile::RemoveDeadWritersCopies() const {
  const int listed = ::openat(m_folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return;
  DIR* entries = ::fdopendir(listed);
  if (entries == nullptr) {
    ::close(listed);
    return;
  }
  while (const struct dirent* entry = ::readdir(entries)) {
    if (isCopyName(entry->d_name, m_name)) removeIfDead(m_folder, entry->d_name);
  }
  ::closedir(entries);
}

bool LockedSettingsFile::Read(std::string& bytes) { return readOpenFile(m_fd, bytes); }

bool LockedSettingsFile::ReadOnly() const {
  return (m_status.st_mode & S_IWUSR) == 0 ||
         ::faccessat(m_folder, m_name.c_str(), W_OK, 0) != 0;
}

bool LockedSettingsFile::HasOtherNames() const { return m_status.st_nlink > 1; }

/* The copy is renamed while still open, so that its lock holds until it
 * is the file; it is synced first, so that the name never leads to bytes
 * not yet on the disk. */
Replaced LockedSettingsFile::Replace(const std::string& bytes) {
  std::string copy;
  const int fd = newLockedCopy(m_folder, m_name, &copy);
  if (fd < 0) return Replaced::kFailed;
  Replaced result = Replaced::kFailed;
  if (!keepOwner(fd, m_status)) {
    if (errno == EPERM) result = Replaced::kOwnerNotKept;
  } else if (::fchmod(fd, m_status.st_mode & 07777) == 0 && writeAll(fd, bytes) &&
             ::fsync(fd) == 0 &&
             ::renameat(m_folder, copy.c_str(), m_folder, m_name.c_str()) == 0) {
    result = Replaced::kDone;
  }
  const int error = errno;
  if (result != Replaced::kDone) ::unlinkat(m_folder, copy.c_str(), 0);
  ::close(fd);
  if (result == Replaced::kDone) {
    m_made = false;
    syncFolder(m_folder);
  }
  errno = error;
  return result;
}
