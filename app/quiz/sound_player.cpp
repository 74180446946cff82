/*
 * The desktop's sound player through libcanberra (sound_player.h).
 *
 * libcanberra plays asynchronously: ca_context_play hands the file to the
 * sound service and returns.  Its device is opened on the first play, so
 * loading only makes the context and remembers the file.
 *
 * On a machine without a sound device every play fails, and ALSA, below
 * libcanberra, would write eight lines of its own to the standard error
 * stream each time.  Its messages are silenced instead, and the player says
 * once, in one line, that sounds are not played and why; later plays try
 * again quietly, so a device that appears later is used.
 */
#include "sound_player.h"

#include <alsa/asoundlib.h>
#include <canberra.h>

#include <unistd.h>

#include <cstdio>
#include <string>

SoundPlayer::~SoundPlayer() = default;

namespace {

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

/* Why a play failed.  libcanberra answers "File or data not found" for a
 * missing sound device as for a missing file; the file is there, so it is
 * the device. */
std::string failureCause(int result, const std::string& path) {
  if (result == CA_ERROR_NOTFOUND && ::access(path.c_str(), R_OK) == 0) {
    return "no sound device was found";
  }
  return ca_strerror(result);
}

class CanberraSoundPlayer : public SoundPlayer {
public:
  CanberraSoundPlayer() : m_context(nullptr), m_failureReported(false) {}
  ~CanberraSoundPlayer() override {
    if (m_context != nullptr) ca_context_destroy(m_context);
  }
  CanberraSoundPlayer(const CanberraSoundPlayer&) = delete;
  CanberraSoundPlayer& operator=(const CanberraSoundPlayer&) = delete;

  bool Load(const wxString& path) override {
    snd_lib_error_set_handler(ignoreAlsaError);
    if (m_context == nullptr && ca_context_create(&m_context) != CA_SUCCESS) {
      m_context = nullptr;
      return false;
    }
    m_path = std::string(path.utf8_str());
    return true;
  }

  void Play() override {
    if (m_context == nullptr) return;
    const int result = ca_context_play(m_context, 0, CA_PROP_MEDIA_FILENAME, m_path.c_str(),
                                       CA_PROP_MEDIA_ROLE, "event", nullptr);
    if (result != CA_SUCCESS && !m_failureReported) {
      m_failureReported = true;
      std::fprintf(stderr, "Sounds are not played: %s.\n", failureCause(result, m_path).c_str());
    }
  }

private:
  ca_context* m_context;
  std::string m_path;
  bool m_failureReported;
};

}  // namespace

std::unique_ptr<SoundPlayer> makeSystemSoundPlayer() {
  return std::unique_ptr<SoundPlayer>(new CanberraSoundPlayer());
}
