/*
 * The settings file on disk (settings_file.h).
 */
#include "settings_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>

const size_t kSettingsFileLimit = 1024 * 1024;
const int kLockWaitMs = 2000;

namespace {

/* The symbolic links a path may run through, as the system allows. */
const int kMaxLinks = 40;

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
    ::usleep(pause);
    if (pause < 50000) pause *= 2;
  }
}

}  // namespace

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

bool LockedSettingsFile::Lock(const std::string& file) {
  m_file = file;
  const int64_t deadline = nowMs() + kLockWaitMs;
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

bool LockedSettingsFile::Read(std::string& bytes) { return readOpenFile(m_fd, bytes); }

bool LockedSettingsFile::ReadOnly() const {
  return (m_status.st_mode & S_IWUSR) == 0 || ::access(m_file.c_str(), W_OK) != 0;
}

bool LockedSettingsFile::Replace(const std::string& bytes) {
  std::string temporary = m_file + ".XXXXXX";
  const int fd = ::mkstemp(&temporary[0]);
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, m_status.st_mode & 07777) == 0 && writeAll(fd, bytes);
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temporary.c_str(), m_file.c_str()) == 0;
  if (!ok) {
    const int error = errno;
    ::unlink(temporary.c_str());
    errno = error;
  }
  return ok;
}
