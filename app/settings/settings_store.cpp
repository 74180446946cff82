/*
 * The settings store (settings_store.h): the file read and replaced by
 * settings_file.h, its text read and edited by settings_text.h, and every
 * failure said here, so that none reaches the toolkit's log and its
 * message boxes.
 */
#include "settings_store.h"

#include <wx/confbase.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

#include "pending_settings.h"
#include "settings_file.h"
#include "settings_folder.h"
#include "settings_text.h"

const char kApplicationName[] = "MorphodrillSpanishApp";

namespace {

/* Writes that find the file they made made by another writer first. */
const int kWriteTries = 8;

size_t g_parseCount = 0;
void (*g_writePause)() = nullptr;

/* The last parse, kept while the file's bytes stay the same. */
struct LastParse {
  std::string file;
  std::unique_ptr<SettingsText> text;
};

LastParse& lastParse() {
  static LastParse parse;
  return parse;
}

void say(const std::string& file, const std::string& what) {
  std::cerr << "The settings file " << file << " " << what << "\n";
}

/* Writes the first word about what reads find in each settings file; the
 * toolkit is never asked to show it. */
void report(const std::string& file, const std::string& what) {
  static std::string reported;
  if (reported == file) return;
  reported = file;
  say(file, what);
}

void reportFailure(const std::string& file, const char* doing, int error) {
  report(file, std::string("cannot be ") + doing + " (" + std::strerror(error) +
                   "): the program goes on with its defaults.");
}

std::string cannotBeWritten(int error) {
  return std::string("cannot be written (") + std::strerror(error) + ")";
}

/* The text of the file's bytes, parsed only when they changed. */
const SettingsText& textOf(const std::string& file, std::string bytes) {
  LastParse& last = lastParse();
  if (!last.text || last.file != file || last.text->bytes() != bytes) {
    last.file = file;
    last.text.reset(new SettingsText(std::move(bytes)));
    ++g_parseCount;
    if (!last.text->editable()) {
      report(file, "has lines that are not UTF-8 text: the program reads what it can "
                   "and never changes the file.");
    }
  }
  return *last.text;
}

/* The group and key of a path, "/Update/Host", in UTF-8. */
void splitPath(const wxString& path, std::string& group, std::string& key) {
  const std::string whole(path.utf8_str());
  const size_t begin = whole.find_first_not_of('/');
  const size_t slash = whole.rfind('/');
  group = slash == std::string::npos || slash < begin ? "" : whole.substr(begin, slash - begin);
  key = whole.substr(slash == std::string::npos ? 0 : slash + 1);
}

/* One write: the entry's new value for the file, in UTF-8. */
struct Change {
  std::string file;
  std::string path; /* "/Update/Host" */
  std::string group;
  std::string key;
  std::string value;
};

Change changeOf(const wxString& path, const wxString& value) {
  Change change{GetSettingsFilePath(), std::string(path.utf8_str()), "", "",
                std::string(value.utf8_str())};
  splitPath(path, change.group, change.key);
  return change;
}

/* A change the file bears, but that could not be synced with its folder,
 * may not outlast a crash: it is no change stored, and is said so whatever
 * a read of the file gives now. */
SettingWrite notSureToLast(const Change& change, int error) {
  say(change.file, std::string("cannot be synced to the disk (") + std::strerror(error) +
                       "): the change of " + change.path +
                       " may be lost in a crash and the program goes on with the file's "
                       "values.");
  return SettingWrite::kFailed;
}

/* A change that cannot be stored is lost, so each is said, with its
 * entry, why, and what the program goes on with: what a read of the file
 * gives now.  Where that holds the value already, nothing is lost once the
 * file is on the disk with its name: the value held is no proof of that
 * (settings_file.h), so it is made sure of first. */
SettingWrite dropped(const Change& change, const std::string& why) {
  std::string bytes, stored;
  const bool read = ReadSettingsFile(change.file, bytes);
  const bool values = read && !bytes.empty();
  if (read && textOf(change.file, std::move(bytes)).Find(change.group, change.key, stored) &&
      stored == change.value) {
    const Replaced lasts = MakeSettingsFileLasting(change.file);
    if (lasts == Replaced::kDone) return SettingWrite::kStored;
    if (lasts == Replaced::kNotSynced) return notSureToLast(change, errno);
  }
  say(change.file, why + ": the change of " + change.path +
                       " is dropped and the program goes on with " +
                       (values ? "the file's values." : "its defaults."));
  return SettingWrite::kFailed;
}

std::vector<DroppedChangeListener*>& listeners() {
  static std::vector<DroppedChangeListener*> all;
  return all;
}

/* A dropped change takes the value kept for it away, and those who keep
 * what they read of the entry follow the file again. */
SettingWrite settle(const wxString& path, SettingWrite written) {
  if (written != SettingWrite::kFailed) return written;
  ForgetPendingSetting(std::string(path.utf8_str()));
  const std::vector<DroppedChangeListener*> told = listeners();
  for (DroppedChangeListener* listener : told) listener->ChangeDropped(path);
  return written;
}

/* The entry's value as the file holds it now, or as it is kept to be
 * stored. */
bool readStored(const wxString& path, std::string& value) {
  if (FindPendingSetting(std::string(path.utf8_str()), value)) return true;
  const std::string file = GetSettingsFilePath();
  std::string bytes;
  if (!ReadSettingsFile(file, bytes)) {
    reportFailure(file, "read", errno);
    return false;
  }
  std::string group, key;
  splitPath(path, group, key);
  return textOf(file, std::move(bytes)).Find(group, key, value);
}

/* What the way to the file, or its lock, kept the change from: dropped,
 * but for a lock the caller will try again (drop_locked false). */
SettingWrite notReached(const Change& change, const SettingsFolder& folder, Reached reached,
                        bool drop_locked) {
  switch (reached) {
    case Reached::kDone:
      break;
    case Reached::kLinkNotFollowed:
      return dropped(change, "is reached through the link " + folder.Stop() +
                                 ", whose owner does not own what it leads to, so the "
                                 "program never changes it");
    case Reached::kCannotGive:
      return dropped(change, "cannot be written: " + folder.Stop() +
                                 " is another user's folder, and what the program would "
                                 "make there cannot be given to that user");
    case Reached::kChanged:
      return dropped(change, "cannot be written: the link " + folder.Stop() +
                                 " was replaced while the program followed it");
    case Reached::kLinkInPlace:
      return dropped(
          change, "cannot be written: a link was put in its place while the program wrote it");
    case Reached::kFailed:
      if (errno != EWOULDBLOCK) return dropped(change, cannotBeWritten(errno));
      if (!drop_locked) return SettingWrite::kLocked;
      return dropped(change, "is locked by another process");
  }
  return SettingWrite::kStored;
}

/* What became of a change the locked file was to bear; taken where the
 * file was missing and another writer made it first. */
SettingWrite replaced(const Change& change, Replaced how, bool& taken) {
  switch (how) {
    case Replaced::kDone:
      return SettingWrite::kStored;
    case Replaced::kOwnerNotKept:
      return dropped(change, "cannot be replaced without changing its owner or group");
    case Replaced::kTaken:
      taken = true;
      return SettingWrite::kFailed;
    case Replaced::kNotSynced:
      return notSureToLast(change, errno);
    case Replaced::kFailed:
      break;
  }
  return dropped(change, cannotBeWritten(errno));
}

/* Writes the entry in the locked file; taken where the file was missing
 * and another writer made it first.  A file that holds the value already
 * stores it once the disk is known to have it. */
SettingWrite writeLocked(const Change& change, LockedSettingsFile& locked, bool& taken) {
  locked.RemoveDeadWritersCopies();
  std::string bytes;
  if (!locked.Read(bytes)) return dropped(change, cannotBeWritten(errno));
  const SettingsText& text = textOf(change.file, std::move(bytes));
  std::string stored;
  if (text.Find(change.group, change.key, stored) && stored == change.value) {
    return replaced(change, locked.MakeLasting(), taken);
  }
  if (!text.editable()) {
    return dropped(change,
                   "has lines that are not UTF-8 text, so the program never changes it");
  }
  if (locked.ReadOnly()) {
    return dropped(change, "is read-only, so the program never changes it");
  }
  /* A new file in its place would leave the other names on the old text. */
  if (locked.HasOtherNames()) {
    return dropped(change, "has more than one name (hard links), so it is not replaced");
  }
  const std::string edited = text.Edit(change.group, change.key, change.value);
  if (g_writePause != nullptr) g_writePause();
  /* The program never makes a file that it would not read. */
  if (edited.size() > kSettingsFileLimit) return dropped(change, cannotBeWritten(EFBIG));
  return replaced(change, locked.Replace(edited), taken);
}

/* Writes the entry under the file's lock, waiting at most waitMs for
 * another process's; a lock still held then drops the change only when
 * the caller will not try again (drop_locked).  A file that another
 * writer made while this one made it is locked and read again; it is
 * missing once more only where a hand removed it, so a few tries do. */
SettingWrite writeEntry(const Change& change, int waitMs, bool drop_locked) {
  SettingsFolder folder;
  const Reached reached = folder.Open(change.file);
  if (reached != Reached::kDone) return notReached(change, folder, reached, drop_locked);
  for (int tries = 0; tries < kWriteTries; ++tries) {
    LockedSettingsFile locked;
    const Reached locked_now = locked.Lock(folder, waitMs);
    if (locked_now != Reached::kDone) {
      return notReached(change, folder, locked_now, drop_locked);
    }
    bool taken = false;
    const SettingWrite written = writeLocked(change, locked, taken);
    if (!taken) return written;
  }
  return dropped(change, cannotBeWritten(EEXIST));
}

}  // namespace

std::string GetSettingsFilePath() {
  const char* configured = std::getenv("XDG_CONFIG_HOME");
  std::string folder;
  if (configured != nullptr && configured[0] == '/') {
    folder = configured;
  } else {
    folder = std::string(wxGetHomeDir().utf8_str()) + "/.config";
  }
  return folder + "/" + kApplicationName + ".conf";
}

bool ReadSetting(const wxString& path, wxString& value) {
  std::string stored;
  if (!readStored(path, stored)) return false;
  const wxLogNull quiet; /* a "${" without its "}" is taken as it is */
  value = wxExpandEnvVars(wxString::FromUTF8(stored));
  return true;
}

bool ReadSetting(const wxString& path, bool& value) {
  wxString text;
  long number = 0;
  if (!ReadSetting(path, text) || !text.Trim().ToLong(&number)) return false;
  value = number != 0;
  return true;
}

bool WriteSetting(const wxString& path, const wxString& value) {
  ForgetPendingSetting(std::string(path.utf8_str()));
  return settle(path, writeEntry(changeOf(path, value), kLockWaitMs, true)) ==
         SettingWrite::kStored;
}

bool WriteSetting(const wxString& path, bool value) {
  return WriteSetting(path, wxString(value ? "1" : "0"));
}

SettingWrite WriteSettingNow(const wxString& path, const wxString& value, IfLocked if_locked) {
  return settle(path, writeEntry(changeOf(path, value), 0, if_locked == IfLocked::kDrop));
}

SettingWrite StoreSettingSoon(const wxString& path, const wxString& value) {
  ForgetPendingSetting(std::string(path.utf8_str()));
  const SettingWrite written = settle(path, writeEntry(changeOf(path, value), 0, false));
  if (written == SettingWrite::kLocked) {
    KeepPendingSetting(std::string(path.utf8_str()), std::string(value.utf8_str()));
  }
  return written;
}

void AddDroppedChangeListener(DroppedChangeListener* listener) {
  listeners().push_back(listener);
}

void RemoveDroppedChangeListener(DroppedChangeListener* listener) {
  std::vector<DroppedChangeListener*>& all = listeners();
  all.erase(std::remove(all.begin(), all.end(), listener), all.end());
}

size_t SettingsParseCount() { return g_parseCount; }

void SetSettingsWritePause(void (*pause)()) { g_writePause = pause; }
