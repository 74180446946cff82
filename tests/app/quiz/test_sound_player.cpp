/*
 * The desktop's sound player on a machine without a sound device: the
 * player goes through ALSA, which is given a configuration that knows no
 * device, as on such a machine, and is asked to play several times.  It
 * plays nothing and says so, naming the cause, in one line on the
 * standard error stream.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sound_player.h"
#include "support_captured_stderr.h"
#include "support_temp_folder.h"

namespace {

/* A short silent WAV file: 16-bit mono PCM at 8000 Hz. */
std::string silentWav() {
  const uint32_t samples = 800;
  const uint32_t data_bytes = samples * 2;
  std::string wav;
  auto put = [&](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) wav += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  wav += "RIFF";
  put(36 + data_bytes, 4);
  wav += "WAVEfmt ";
  put(16, 4);
  put(1, 2);        /* PCM */
  put(1, 2);        /* mono */
  put(8000, 4);     /* samples per second */
  put(8000 * 2, 4); /* bytes per second */
  put(2, 2);        /* block size */
  put(16, 2);       /* bits per sample */
  wav += "data";
  put(data_bytes, 4);
  wav += std::string(data_bytes, '\0');
  return wav;
}

/* Sets an environment variable for the test, restoring the old value. */
class ScopedVariable {
public:
  ScopedVariable(const char* name, const std::string& value) : m_name(name) {
    const char* old = std::getenv(name);
    m_had = old != nullptr;
    if (m_had) m_previous = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (m_had) {
      setenv(m_name, m_previous.c_str(), 1);
    } else {
      unsetenv(m_name);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
  const char* m_name;
  bool m_had;
  std::string m_previous;
};

/* The sound file is there, so the line must not blame it. */
TEST(SoundPlayer, WithoutASoundDeviceSaysSoInOneLine) {
  TempFolder folder;
  writeWholeFile(folder.file("chime.wav"), silentWav());
  writeWholeFile(folder.file("alsa.conf"), "# no sound device\n");
  const ScopedVariable no_device("ALSA_CONFIG_PATH", folder.file("alsa.conf"));
  const ScopedVariable through_alsa("CANBERRA_DRIVER", "alsa");

  std::unique_ptr<SoundPlayer> player = makeSystemSoundPlayer();
  std::string written;
  {
    CapturedStderr captured(folder.file("stderr.txt"));
    if (player->Load(folder.file("chime.wav"))) {
      for (int i = 0; i < 4; ++i) player->Play();
    }
    written = captured.text();
  }
  EXPECT_EQ(written, "Sounds are not played: no sound device was found.\n");
}

}  // namespace
