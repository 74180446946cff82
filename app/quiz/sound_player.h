/*
 * SoundPlayer: plays one sound file, without waiting for it.
 *
 * The answer counters (answer_counters.h) load the correct-answer sound
 * into a player once and play it after every correct answer.  The
 * program's player goes through libcanberra, the desktop's event-sound
 * service; tests put a player of their own in its place.  Every failure is
 * silent: a sound that cannot be loaded or played is simply not heard.
 */
#ifndef SOUND_PLAYER_H
#define SOUND_PLAYER_H

#include <memory>

#include <wx/string.h>

class SoundPlayer {
public:
  virtual ~SoundPlayer();

  /* Takes the sound file at the path; false when it cannot be used. */
  virtual bool Load(const wxString& path) = 0;

  /* Starts the loaded sound and returns at once. */
  virtual void Play() = 0;
};

/* The desktop's player (libcanberra). */
std::unique_ptr<SoundPlayer> makeSystemSoundPlayer();

#endif
