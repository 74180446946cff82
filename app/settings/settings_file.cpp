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

const size_t kSettingsFileLimit = 1024 * 1024;
const int kLockWaitMs = 2000;

namespace {

/* The symbolic links a path may run through, as the system allows. */
const int kMaxLinks = 40;

/* What mkstemp makes of the file's name for its temporary copy: six
 * letters or digits after a dot. */
const char kCopySuffix[] = ".XXXXXX";
const size_t kCopySuffixLength = sizeof(kCopySuffix) - 1;

size_t g_lockWaits = 0;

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

/* The folder of a path and its last name. */
std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool isLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

/* Whether the name is one that mkstemp makes for a copy of the file. */
bool isCopyName(const std::string& name, const std::string& file_name) {
  if (name.size() != file_name.size() + kCopySuffixLength ||
      name.compare(0, file_name.size(), file_name) != 0 || name[file_name.size()] != '.') {
    return false;
  }
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(file_name.size()) + 1,
                     name.end(), isLetterOrDigit);
}

/* Removes the copy if it is a plain file whose lock no writer holds.  The
 * name is checked again once locked, so that what goes is what was
 * found dead. */
void removeIfDead(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat opened, named;
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
      ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 &&
      named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
    ::unlink(path.c_str());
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
void syncFolder(const std::string& file) {
  const int fd = ::open(folderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

size_t SettingsLockWaits() { return g_lockWaits; }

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

std::string FollowLinks(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    struct stat status;
    char target[4096];
    if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) break;
    const ssize_t length = ::readlink(current.c_str(), target, sizeof(target));
    if (length <= 0 || static_cast<size_t>(length) == sizeof(target)) break;
    const std::string next(target, static_cast<size_t>(length));
    current = next[0] == '/' ? next : current.substr(0, current.rfind('/') + 1) + next;
  }
  return current;
}

LockedSettingsFile::~LockedSettingsFile() {
  if (m_fd < 0) return;
  ::flock(m_fd, LOCK_UN);
  ::close(m_fd);
}

bool LockedSettingsFile::Lock(const std::string& file, int waitMs) {
  m_file = file;
  const int64_t deadline = nowMs() + waitMs;
  for (;;) {
    m_fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
    if (m_fd < 0) return false;
    struct stat now;
    bool ok = lockBefore(m_fd, deadline) && ::fstat(m_fd, &m_status) == 0;
    /* Locked, and still the file under that name: another copy may have
     * replaced it while this one waited. */
    if (ok && ::stat(file.c_str(), &now) == 0 && now.st_dev == m_status.st_dev &&
        now.st_ino == m_status.st_ino) {
      return true;
    }
    const int error = errno;
    ::close(m_fd);
    m_fd = -1;
    errno = error;
    if (!ok) return false;
    if (nowMs() >= deadline) {
      errno = EWOULDBLOCK;
      return false;
    }
  }
}

/* Called with the file locked: a writer makes its copy only under that
 * lock, and locks the copy too, so a copy whose lock can be had belongs
 * to a writer that is gone. */
void LockedSettingsFile::RemoveDeadWritersCopies() const {
  const std::string folder = folderOf(m_file);
  const std::string file_name = nameOf(m_file);
  DIR* entries = ::opendir(folder.c_str());
  if (entries == nullptr) return;
  while (const struct dirent* entry = ::readdir(entries)) {
    if (isCopyName(entry->d_name, file_name)) removeIfDead(folder + "/" + entry->d_name);
  }
  ::closedir(entries);
}

bool LockedSettingsFile::Read(std::string& bytes) { return readOpenFile(m_fd, bytes); }

bool LockedSettingsFile::ReadOnly() const {
  return (m_status.st_mode & S_IWUSR) == 0 || ::access(m_file.c_str(), W_OK) != 0;
}

bool LockedSettingsFile::HasOtherNames() const { return m_status.st_nlink > 1; }

/* The copy is renamed while still open, so that its lock holds until it
 * is the file; it is synced first, so that the name never leads to bytes
 * not yet on the disk. */
Replaced LockedSettingsFile::Replace(const std::string& bytes) {
  std::string copy = m_file + kCopySuffix;
  const int fd = ::mkostemp(&copy[0], O_CLOEXEC);
  if (fd < 0) return Replaced::kFailed;
  Replaced result = Replaced::kFailed;
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (locked && !keepOwner(fd, m_status)) {
    if (errno == EPERM) result = Replaced::kOwnerNotKept;
  } else if (locked && ::fchmod(fd, m_status.st_mode & 07777) == 0 && writeAll(fd, bytes) &&
             ::fsync(fd) == 0 && ::rename(copy.c_str(), m_file.c_str()) == 0) {
    result = Replaced::kDone;
  }
  const int error = errno;
  if (result != Replaced::kDone) ::unlink(copy.c_str());
  ::close(fd);
  if (result == Replaced::kDone) syncFolder(m_file);
  errno = error;
  return result;
}
