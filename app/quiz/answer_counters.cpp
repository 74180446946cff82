/*
 * The answer counters, the sound and its setting (answer_counters.h).
 */
#include "answer_counters.h"

#include <wx/filename.h>

#include "monadex/foundation/monadex_exception.h"
#include "language_state.h"
#include "quiz_state.h"
#include "settings_store.h"

const char kOptionsGroup[] = "/Options/";
const char kPlaySoundsEntry[] = "PlaySounds";

namespace {

const char kCorrectAnswerSound[] = "correct_answer";

wxString playSoundsKey() { return wxString(kOptionsGroup) + kPlaySoundsEntry; }

/* Adds in 32 bits, wrapping as the counters always have. */
int32_t add32(int32_t value, int32_t step) {
  return static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(step));
}

}  // namespace

MRDAnswerCounters& currentAnswerCounters() {
  MRDAnswerCounters* counters = CurrentAnswerCounters();
  if (counters == nullptr) throw MonadexException("MRDFrame not initialized.");
  return *counters;
}

MRDAnswerCounters::MRDAnswerCounters(std::unique_ptr<SoundPlayer> player)
    : m_answerCount(0),
      m_correctCount(0),
      m_score(0),
      m_run(0),
      m_playSounds(true),
      m_storedPlaySounds(true),
      m_correctAnswerSound(std::move(player)),
      m_soundLoaded(false) {
  LoadCorrectAnswerSound();
  LoadPreferences();
  AddDroppedChangeListener(this);
}

/* A value only read is stale by now: another copy of the program may
 * have stored a newer one. */
MRDAnswerCounters::~MRDAnswerCounters() {
  if (m_playSounds != m_storedPlaySounds) SavePreferences();
  RemoveDroppedChangeListener(this);
}

void MRDAnswerCounters::RecordAnswer(bool correct) {
  m_answerCount = add32(m_answerCount, 1);
  if (correct) {
    m_correctCount = add32(m_correctCount, 1);
    m_score = add32(m_score, 3);
  } else {
    m_score = add32(m_score, -1);
  }
}

bool MRDAnswerCounters::RecordAnswerOnce(const std::string& question,
                                         const CountedAnswer& given, CountedAnswer& counted) {
  counted = given;
  if (m_run != 0) {
    const auto known =
        m_counted.insert(std::make_pair(std::make_pair(m_run, question), given));
    if (!known.second) {
      counted = known.first->second;
      return false;
    }
  }
  RecordAnswer(given.correct);
  return true;
}

int32_t MRDAnswerCounters::RemainingInRun(int32_t remaining) {
  if (m_run == 0) return remaining;
  const auto noted = m_remaining.insert(std::make_pair(m_run, remaining));
  if (!noted.second && remaining < noted.first->second) noted.first->second = remaining;
  return noted.first->second;
}

double MRDAnswerCounters::GetPercentCorrect() const {
  if (m_answerCount == 0) return 0.0;
  return m_correctCount * 100.0 / m_answerCount;
}

void MRDAnswerCounters::PlaySound(const std::string& name) {
  if (!m_playSounds || name != kCorrectAnswerSound) return;
  LoadCorrectAnswerSound();
  if (m_soundLoaded) m_correctAnswerSound->Play();
}

void MRDAnswerCounters::LoadCorrectAnswerSound() {
  if (m_soundLoaded || !m_correctAnswerSound) return;
  const wxString path = wxString::FromUTF8(GetDataRoot()) + "art" +
                        wxFileName::GetPathSeparator() + kCorrectAnswerSound + ".wav";
  if (wxFileName::FileExists(path)) m_soundLoaded = m_correctAnswerSound->Load(path);
}

void MRDAnswerCounters::LoadPreferences() {
  bool play_sounds = true;
  ReadSetting(playSoundsKey(), play_sounds);
  m_playSounds = play_sounds;
  m_storedPlaySounds = play_sounds;
}

/* The window never waits for another process's lock on the file: the
 * store keeps the value and tries it again while the lock is held.  The
 * value counts as saved before the store is asked, so that a change it
 * drops at once finds nothing left to save. */
void MRDAnswerCounters::SavePreferences() {
  m_storedPlaySounds = m_playSounds;
  StoreSettingSoon(playSoundsKey(), wxString(m_playSounds ? "1" : "0"));
}

void MRDAnswerCounters::ChangeDropped(const wxString& path) {
  if (path == playSoundsKey() && m_playSounds == m_storedPlaySounds) LoadPreferences();
}
