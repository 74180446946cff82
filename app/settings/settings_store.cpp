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

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

#include "pending_settings.h"
#include "settings_file.h"
#include "settings_folder.h"
#include "settings_text.h"

const char kApplicationName[] = "MorphodrillSpanishApp";

namespace {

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

/* Writes the first word about each settings file; the toolkit is never
 * asked to show it. */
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

/* What the program goes on with after a dropped write: what a read of
 * the file gives now. */
bool goesOnWithTheFile(const std::string& file) {
  std::string bytes;
  return ReadSettingsFile(file, bytes) && !bytes.empty();
}

/* Says why a write was dropped and what the program goes on with. */
void reportDropped(const std::string& file, const std::string& why) {
  if (goesOnWithTheFile(file)) {
    report(file,
           why + ": the change is dropped and the program goes on with the file's values.");
  } else {
    report(file, why + ": the program goes on with its defaults.");
  }
}

/* A change the lock kept out is a change of the user's that is lost, so
 * each is said, with the entry it would have set. */
void sayLockedOut(const std::string& file, const wxString& path) {
  say(file, "is locked by another process: the change of " + std::string(path.utf8_str()) +
                " is dropped and the program goes on with " +
                (goesOnWithTheFile(file) ? "the file's values." : "its defaults."));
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

/* Writes the entry under the file's lock, waiting at most waitMs for
 * another process's; a lock still held then is said only when the caller
 * will not try again (say_locked). */
SettingWrite writeEntry(const wxString& path, const wxString& value, int waitMs,
                        bool say_locked) {
  const std::string file = GetSettingsFilePath();
  SettingsFolder folder;
  LockedSettingsFile locked;
  Reached reached = folder.Open(file);
  if (reached == Reached::kDone) reached = locked.Lock(folder, waitMs);
  switch (reached) {
    case Reached::kDone:
      break;
    case Reached::kLinkNotFollowed:
      report(file, "is reached through the link " + folder.Stop() +
                       ", whose owner does not own what it leads to: the program reads it "
                       "and never changes it.");
      return SettingWrite::kFailed;
    case Reached::kCannotGive:
      reportDropped(file, "cannot be written: " + folder.Stop() +
                              " is another user's folder, and what the program would make "
                              "there cannot be given to that user");
      return SettingWrite::kFailed;
    case Reached::kFailed:
      if (errno != EWOULDBLOCK) {
        reportDropped(file, cannotBeWritten(errno));
        return SettingWrite::kFailed;
      }
      if (!say_locked) return SettingWrite::kLocked;
      sayLockedOut(file, path);
      return SettingWrite::kFailed;
  }
  locked.RemoveDeadWritersCopies();
  std::string bytes;
  if (!locked.Read(bytes)) {
    reportDropped(file, cannotBeWritten(errno));
    return SettingWrite::kFailed;
  }
  const SettingsText& text = textOf(file, std::move(bytes));
  if (!text.editable()) return SettingWrite::kFailed;
  std::string group, key, stored;
  splitPath(path, group, key);
  const std::string wanted(value.utf8_str());
  if (text.Find(group, key, stored) && stored == wanted) return SettingWrite::kStored;
  if (locked.ReadOnly()) {
    report(file, "is read-only: the program reads it and never changes it.");
    return SettingWrite::kFailed;
  }
  /* A new file in its place would leave the other names on the old text. */
  if (locked.HasOtherNames()) {
    reportDropped(file, "has more than one name (hard links), so it is not replaced");
    return SettingWrite::kFailed;
  }
  const std::string edited = text.Edit(group, key, wanted);
  if (g_writePause != nullptr) g_writePause();
  /* The program never makes a file that it would not read. */
  if (edited.size() > kSettingsFileLimit) {
    reportDropped(file, cannotBeWritten(EFBIG));
    return SettingWrite::kFailed;
  }
  switch (locked.Replace(edited)) {
    case Replaced::kDone:
      return SettingWrite::kStored;
    case Replaced::kOwnerNotKept:
      reportDropped(file, "cannot be replaced without changing its owner or group");
      return SettingWrite::kFailed;
    case Replaced::kFailed:
      break;
  }
  reportDropped(file, cannotBeWritten(errno));
  return SettingWrite::kFailed;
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
  return writeEntry(path, value, kLockWaitMs, true) == SettingWrite::kStored;
}

bool WriteSetting(const wxString& path, bool value) {
  return WriteSetting(path, wxString(value ? "1" : "0"));
}

SettingWrite WriteSettingNow(const wxString& path, const wxString& value, IfLocked if_locked) {
  return writeEntry(path, value, 0, if_locked == IfLocked::kDrop);
}

SettingWrite StoreSettingSoon(const wxString& path, const wxString& value) {
  ForgetPendingSetting(std::string(path.utf8_str()));
  const SettingWrite written = writeEntry(path, value, 0, false);
  if (written == SettingWrite::kLocked) {
    KeepPendingSetting(std::string(path.utf8_str()), std::string(value.utf8_str()));
  }
  return written;
}

size_t SettingsParseCount() { return g_parseCount; }

void SetSettingsWritePause(void (*pause)()) { g_writePause = pause; }
