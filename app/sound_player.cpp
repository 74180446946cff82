/*
 * The desktop's sound player through libcanberra (sound_player.h).
 *
 * libcanberra plays asynchronously: ca_context_play hands the file to the
 * sound service and returns.  Its device is opened on the first play, so
 * loading only makes the context and remembers the file.
 */
#include "sound_player.h"

#include <canberra.h>

#include <string>

SoundPlayer::~SoundPlayer() = default;

namespace {

class CanberraSoundPlayer : public SoundPlayer {
public:
  CanberraSoundPlayer() : m_context(nullptr) {}
  ~CanberraSoundPlayer() override {
    if (m_context != nullptr) ca_context_destroy(m_context);
  }
  CanberraSoundPlayer(const CanberraSoundPlayer&) = delete;
  CanberraSoundPlayer& operator=(const CanberraSoundPlayer&) = delete;

  bool Load(const wxString& path) override {
    if (m_context == nullptr && ca_context_create(&m_context) != CA_SUCCESS) {
      m_context = nullptr;
      return false;
    }
    m_path = std::string(path.utf8_str());
    return true;
  }

  void Play() override {
    if (m_context == nullptr) return;
    ca_context_play(m_context, 0, CA_PROP_MEDIA_FILENAME, m_path.c_str(), CA_PROP_MEDIA_ROLE,
                    "event", nullptr);
  }

private:
  ca_context* m_context;
  std::string m_path;
};

}  // namespace

std::unique_ptr<SoundPlayer> makeSystemSoundPlayer() {
  return std::unique_ptr<SoundPlayer>(new CanberraSoundPlayer());
}
