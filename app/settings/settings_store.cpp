/*
 * The settings store (settings_store.h): the toolkit's file-store format
 * parsed and written in memory, the file read and replaced here, so that
 * no failure reaches the toolkit's log and its message boxes.
 */
#include "settings_store.h"

#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/utils.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

const char kApplicationName[] = "MorphodrillSpanishApp";

namespace {

/* Writes the failure once for each settings file; the toolkit is never
 * asked to show it. */
void reportFailure(const std::string& file, const char* doing, int error) {
  static std::string reported;
  if (reported == file) return;
  reported = file;
  std::cerr << "The settings file " << file << " cannot be " << doing << " ("
            << std::strerror(error) << "): the program goes on with its defaults.\n";
}

/* The file's bytes; a missing file, or one under a path that is no
 * folder, reads as empty.  False with errno when it cannot be read. */
bool readSettingsText(const std::string& file, std::string& text) {
  text.clear();
  /* Not blocking: a named pipe in the file's place must not hang the
   * program. */
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR;
  struct stat status;
  bool ok = ::fstat(fd, &status) == 0;
  if (ok && !S_ISREG(status.st_mode)) {
    errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    ok = false;
  }
  char buffer[4096];
  while (ok) {
    const ssize_t count = ::read(fd, buffer, sizeof(buffer));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      ok = count == 0;
      break;
    }
    text.append(buffer, static_cast<size_t>(count));
  }
  const int error = errno;
  ::close(fd);
  errno = error;
  return ok;
}

/* The store of the file's text; the toolkit's complaints about lines it
 * cannot parse are dropped, as the lines are. */
std::unique_ptr<wxFileConfig> parseStore(const std::string& text) {
  const wxLogNull quiet;
  wxMemoryInputStream in(text.data(), text.size());
  return std::unique_ptr<wxFileConfig>(new wxFileConfig(in));
}

/* The store as the file holds it now; null, reported, when the file
 * cannot be read. */
std::unique_ptr<wxFileConfig> loadStore(const std::string& file) {
  std::string text;
  if (!readSettingsText(file, text)) {
    reportFailure(file, "read", errno);
    return nullptr;
  }
  return parseStore(text);
}

std::string storeText(wxFileConfig& store) {
  const wxLogNull quiet;
  wxMemoryOutputStream out;
  store.Save(out);
  std::string text(static_cast<size_t>(out.GetLength()), '\0');
  if (!text.empty()) out.CopyTo(&text[0], text.size());
  return text;
}

/* Makes the folder and every missing parent, for the user alone.  False
 * with errno when one cannot be made. */
bool makeFolder(const std::string& folder) {
  for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    const std::string part = folder.substr(0, end);
    struct stat status;
    if (::stat(part.c_str(), &status) != 0 && ::mkdir(part.c_str(), 0700) != 0 &&
        errno != EEXIST) {
      return false;
    }
    if (end == std::string::npos) return true;
  }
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

/* Replaces the file whole: readers see the old text or the new one, never
 * a part.  False with errno, nothing left behind, when it cannot. */
bool replaceFile(const std::string& file, const std::string& text) {
  std::string temporary = file + ".XXXXXX";
  const int fd = ::mkstemp(&temporary[0]);
  if (fd < 0) return false;
  bool ok = writeAll(fd, text);
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temporary.c_str(), file.c_str()) == 0;
  if (!ok) {
    const int error = errno;
    ::unlink(temporary.c_str());
    errno = error;
  }
  return ok;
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
  const std::unique_ptr<wxFileConfig> store = loadStore(GetSettingsFilePath());
  return store && store->Read(path, &value);
}

bool ReadSetting(const wxString& path, bool& value) {
  const std::unique_ptr<wxFileConfig> store = loadStore(GetSettingsFilePath());
  return store && store->Read(path, &value);
}

bool WriteSetting(const wxString& path, const wxString& value) {
  const std::string file = GetSettingsFilePath();
  std::string text;
  if (!readSettingsText(file, text)) {
    reportFailure(file, "read", errno);
    return false;
  }
  const std::unique_ptr<wxFileConfig> store = parseStore(text);
  store->SetExpandEnvVars(false);
  wxString stored;
  if (store->Read(path, &stored) && stored == value) return true;
  store->Write(path, value);
  const size_t slash = file.rfind('/');
  if (!makeFolder(file.substr(0, slash == 0 ? 1 : slash)) ||
      !replaceFile(file, storeText(*store))) {
    reportFailure(file, "written", errno);
    return false;
  }
  return true;
}

bool WriteSetting(const wxString& path, bool value) {
  return WriteSetting(path, wxString(value ? "1" : "0"));
}
