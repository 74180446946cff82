/*
 * SettingsFolder: the folder that holds the settings file, reached for
 * writing, and the file's name in it, for the writer of settings_file.h.
 *
 * The way there is walked one name at a time from the root (from the
 * current folder for a relative path), every folder held open as it is
 * reached, so that what the writer works in is what was checked, however
 * names on the way are changed meanwhile.
 *
 * A symbolic link on the way, of a folder or of the file itself, is
 * followed for writing only where its owner could have written what it
 * leads to: a link of the user running the program or of root, or a link
 * whose owner owns what it leads to.  That is checked on what the walk
 * reaches through the link: the folder, or the file once the writer has
 * opened it (CheckFile).  A link of another owner that leads to nothing
 * yet is not followed, for the program would make something there.  So a
 * user's link cannot lead a program run by root to write, or make, a file
 * where that user could not.  It is the rule of the kernel's protected
 * links, applied to every link on the way and not only in shared folders.
 *
 * A missing folder is made for its owner alone (mode 0700).  What the
 * program makes inside a folder of another user (a folder here, the file
 * in settings_file.h) is given that folder's owner and group, so that
 * root, started with a user's home, leaves the user's things the user's;
 * where that cannot be done (a user who may write into another's folder)
 * nothing is made.  A folder that every user may write into and that
 * keeps their files apart (sticky and writable by all, as /tmp) is no
 * one's in particular: there the program makes its own, as every program
 * does.
 *
 * Failures answer kFailed with errno set to the cause a call gave, or,
 * where none failed, to what the system's own walk would say (ENOTDIR,
 * ELOOP, ENAMETOOLONG); kLinkNotFollowed, kCannotGive and kChanged name
 * in Stop() the link or the folder where the walk ended.
 */
#ifndef SETTINGS_FOLDER_H
#define SETTINGS_FOLDER_H

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

/* How the way to the settings file ended. */
enum class Reached {
  kDone,
  kFailed,          /* errno tells why */
  kLinkNotFollowed, /* a link whose owner does not own what it leads to */
  kCannotGive,      /* what would be made could not be given its owner */
  kChanged,         /* a link seen on the way was something else at the
                     * next look: the name changed while it was followed */
  kLinkInPlace      /* the writer found a link in the file's place, which
                     * the walk would have followed: put there since */
};

class SettingsFolder {
public:
  SettingsFolder() : m_fd(-1) {}
  ~SettingsFolder();
  SettingsFolder(const SettingsFolder&) = delete;
  SettingsFolder& operator=(const SettingsFolder&) = delete;

  /* Walks to the folder of the file the path names, making the folders
   * that are missing. */
  Reached Open(const std::string& path);

  /* The folder, open as a path for the *at functions, and the file's name
   * in it; valid once Open answered kDone. */
  int Fd() const { return m_fd; }
  const std::string& Name() const { return m_name; }
  /* The link or the folder where the walk ended, for the user to read. */
  const std::string& Stop() const { return m_stop; }

  /* Whether the file, as opened (null: missing, to be made), may be
   * written for the links that led to it; kLinkNotFollowed otherwise. */
  Reached CheckFile(const struct stat* file);

  /* Gives what was just made in the folder the folder's owner and group
   * where the folder is another user's; kCannotGive when that cannot be
   * done, and then the caller removes what it made. */
  Reached GiveToFolderOwner(int made);

private:
  /* A link of another user than the one running, whose owner must own
   * what it leads to. */
  struct LinkOwner {
    uid_t owner;
    std::string link;
  };
  /* One step of the walk: a name, or, after the names of a link's text,
   * the check of its owner. */
  struct Step {
    std::string name;
    bool isCheck;
    LinkOwner check;
  };

  Reached Walk(std::vector<Step>& steps);
  Reached FollowLink(const std::string& name, std::vector<Step>& steps, int& links);
  Reached EnterFolder(int next, const struct stat& status, const std::string& name);
  Reached MakeFolder(const std::string& name, const std::vector<Step>& steps);
  Reached StopAt(const std::string& where, Reached how);

  int m_fd;
  std::string m_name;
  std::string m_where; /* the folder's path as walked, for messages */
  std::string m_stop;
  std::vector<LinkOwner> m_fileOwners; /* the links that lead to the file */
};

#endif
