/*
 * The folder of the settings file, reached for writing (settings_folder.h).
 */
#include "settings_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace {

/* The symbolic links a path may run through, as the system allows. */
const int kMaxLinks = 40;

/* The names of a path, last first, as the walk takes them from the back. */
void pushNames(const std::string& path, std::vector<std::string>& names) {
  size_t end = path.size();
  while (end > 0) {
    const size_t slash = path.rfind('/', end - 1);
    const size_t begin = slash == std::string::npos ? 0 : slash + 1;
    const std::string name = path.substr(begin, end - begin);
    if (!name.empty() && name != ".") names.push_back(name);
    if (slash == std::string::npos) break;
    end = slash;
  }
}

std::string joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

/* The folder's path after a step into the name, for messages. */
std::string stepped(const std::string& folder, const std::string& name) {
  if (name == ".") return folder;
  if (name != "..") return joined(folder, name);
  const size_t slash = folder.rfind('/');
  return slash == std::string::npos || slash == 0 ? "/" : folder.substr(0, slash);
}

/* Whether a link of this owner is followed whatever it leads to: the user
 * running the program may write what it may reach anyway, and root all. */
bool trustedOwner(uid_t owner) { return owner == ::geteuid() || owner == 0; }

}  // namespace

SettingsFolder::~SettingsFolder() {
  if (m_fd >= 0) ::close(m_fd);
}

Reached SettingsFolder::Open(const std::string& path) {
  if (m_fd >= 0) ::close(m_fd);
  m_fileOwners.clear();
  m_stop.clear();
  const bool absolute = !path.empty() && path[0] == '/';
  m_where = absolute ? "/" : ".";
  m_fd = ::open(m_where.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (m_fd < 0) return Reached::kFailed;
  std::vector<std::string> names;
  pushNames(path, names);
  std::vector<Step> steps;
  for (const std::string& name : names) steps.push_back(Step{name, false, LinkOwner{0, ""}});
  return Walk(steps);
}

/* Takes the steps from the back: folders are entered (made when missing),
 * links replaced by the names of their text, and the last name is the
 * file's. */
Reached SettingsFolder::Walk(std::vector<Step>& steps) {
  int links = 0;
  while (!steps.empty()) {
    const Step step = steps.back();
    steps.pop_back();
    if (step.isCheck) {
      struct stat reached;
      if (::fstat(m_fd, &reached) != 0) return Reached::kFailed;
      if (reached.st_uid != step.check.owner)
        return StopAt(step.check.link, Reached::kLinkNotFollowed);
      continue;
    }
    const bool last = std::none_of(steps.begin(), steps.end(),
                                   [](const Step& later) { return !later.isCheck; });
    const int next = ::openat(m_fd, step.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat status = {};
    /* What cannot be looked at could be a link as well as a folder. */
    if (next >= 0 && ::fstat(next, &status) != 0) {
      const int error = errno;
      ::close(next);
      errno = error;
      return Reached::kFailed;
    }
    if (next >= 0 && S_ISLNK(status.st_mode)) {
      ::close(next);
      const Reached followed = FollowLink(step.name, steps, links);
      if (followed != Reached::kDone) return followed;
      continue;
    }
    if (last) {
      if (next >= 0) ::close(next);
      m_name = step.name;
      for (const Step& check : steps) m_fileOwners.push_back(check.check);
      return Reached::kDone;
    }
    if (next < 0 && errno == ENOENT) {
      const Reached made = MakeFolder(step.name, steps);
      if (made != Reached::kDone) return made;
      steps.push_back(step); /* and enter it */
      continue;
    }
    const Reached entered = EnterFolder(next, status, step.name);
    if (entered != Reached::kDone) return entered;
  }
  errno = EISDIR; /* the path names a folder */
  return Reached::kFailed;
}

/* Puts the names of the link's text in its place, and after them, for a
 * link of another owner, the check that the owner owns what they lead to. */
Reached SettingsFolder::FollowLink(const std::string& name, std::vector<Step>& steps,
                                   int& links) {
  const int link = ::openat(m_fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (link < 0) return Reached::kFailed;
  struct stat status;
  char text[PATH_MAX];
  ssize_t length = -1;
  /* The link's owner and its text come from the one link opened, which
   * need not be the link the walk saw there a moment before: the name
   * may lead to something else by now. */
  const bool looked = ::fstat(link, &status) == 0;
  const bool still = looked && S_ISLNK(status.st_mode);
  if (still) length = ::readlinkat(link, "", text, sizeof(text));
  const int error = errno;
  ::close(link);
  if (looked && !still) return StopAt(joined(m_where, name), Reached::kChanged);
  if (length <= 0 || static_cast<size_t>(length) == sizeof(text)) {
    errno = length < 0 ? error : length == 0 ? ENOENT : ENAMETOOLONG;
    return Reached::kFailed;
  }
  if (++links > kMaxLinks) {
    errno = ELOOP;
    return Reached::kFailed;
  }
  const std::string target(text, static_cast<size_t>(length));
  if (!trustedOwner(status.st_uid)) {
    steps.push_back(Step{"", true, LinkOwner{status.st_uid, joined(m_where, name)}});
  }
  std::vector<std::string> names;
  pushNames(target, names);
  if (names.empty() && target[0] != '/') names.push_back("."); /* leads to its own folder */
  for (const std::string& next : names) steps.push_back(Step{next, false, LinkOwner{0, ""}});
  if (target[0] == '/') {
    const int root = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) return Reached::kFailed;
    ::close(m_fd);
    m_fd = root;
    m_where = "/";
  }
  return Reached::kDone;
}

/* Holds the folder reached by the name (opened as next, looked at as
 * status) from now on. */
Reached SettingsFolder::EnterFolder(int next, const struct stat& status,
                                    const std::string& name) {
  if (next < 0) return Reached::kFailed;
  if (!S_ISDIR(status.st_mode)) {
    ::close(next);
    errno = ENOTDIR; /* a file on the way, as the system's own walk says */
    return Reached::kFailed;
  }
  ::close(m_fd);
  m_fd = next;
  m_where = stepped(m_where, name);
  return Reached::kDone;
}

/* Nothing is made where a link of another owner leads, for that owner
 * could not have made it. */
Reached SettingsFolder::MakeFolder(const std::string& name, const std::vector<Step>& steps) {
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    if (it->isCheck) return StopAt(it->check.link, Reached::kLinkNotFollowed);
  }
  if (::mkdirat(m_fd, name.c_str(), 0700) != 0) {
    return errno == EEXIST ? Reached::kDone : Reached::kFailed;
  }
  const int made =
      ::openat(m_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  const Reached given = made < 0 ? Reached::kFailed : GiveToFolderOwner(made);
  const int error = errno;
  if (made >= 0) ::close(made);
  if (given != Reached::kDone) ::unlinkat(m_fd, name.c_str(), AT_REMOVEDIR);
  errno = error;
  return given;
}

Reached SettingsFolder::CheckFile(const struct stat* file) {
  for (const LinkOwner& link : m_fileOwners) {
    if (file == nullptr || file->st_uid != link.owner) {
      return StopAt(link.link, Reached::kLinkNotFollowed);
    }
  }
  return Reached::kDone;
}

Reached SettingsFolder::GiveToFolderOwner(int made) {
  struct stat folder, status;
  if (::fstat(m_fd, &folder) != 0 || ::fstat(made, &status) != 0) return Reached::kFailed;
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  if (folder.st_uid == ::geteuid() || shared ||
      (status.st_uid == folder.st_uid && status.st_gid == folder.st_gid)) {
    return Reached::kDone;
  }
  if (::fchown(made, folder.st_uid, folder.st_gid) == 0) return Reached::kDone;
  return errno == EPERM ? StopAt(m_where, Reached::kCannotGive) : Reached::kFailed;
}

Reached SettingsFolder::StopAt(const std::string& where, Reached how) {
  m_stop = where;
  return how;
}
