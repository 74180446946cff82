/*
 * MRDAnswerCounters: the main window's running tally of the user's
 * answers, the correct-answer sound and the one setting that switches it.
 *
 * The main window owns one for its whole life and registers it in the
 * application state, where the quiz pages find it through
 * MRDApp::GetAnswerCounters: the answer page records every answer it
 * judges and plays the sound for a correct one, and every page's score
 * table reads the tally.  Tests make one of their own and register it the
 * same way, so the pages need no window.
 *
 * The tally is never stored and never reset: every run starts at 0.  The
 * score gains 3 for a correct answer and loses 1 for a wrong one.  The
 * setting "PlaySounds" lives in the settings store (settings_store.h,
 * group "/Options/"), true when absent or unreadable; made, the object
 * loads the sound and reads the setting.  The setting is written when it
 * changes (the Options dialog saves at once), without waiting for another
 * process's lock on the file (StoreSettingSoon): the program goes on with
 * the new value while the store tries it again.  A change the store
 * drops, at once or after its tries, leaves the object on the value the
 * file holds, as the store's line says (a change made since and not yet
 * saved stays).  Destroyed, the object writes the setting only when it was
 * changed and not saved since, never a value it only read, which another
 * copy of the program may have replaced meanwhile.
 *
 * Within a quiz run each question counts once.  The main window names the
 * run of every quiz page before it is built (its page history keeps the
 * run of each entry), and the answer page counts through
 * RecordAnswerOnce: a question of the run that was counted before (its
 * answer page shown again from the history, or its question answered
 * again) adds nothing, and the answer that counted, with its verdict,
 * goes on counting for the run.  The questions remaining in a run are
 * the fewest that any of its pages has counted (RemainingInRun), so that
 * a page built again shows the run as it stands, as the tally does.
 * Outside a run (run 0, as when pages are built without the main window)
 * every answer counts and every page's own count stands.
 *
 * The sound is "correct_answer.wav" in the data root's "art" folder.  It
 * is loaded once; while the file is missing the sound stays unloaded and
 * every correct answer looks for the file again.  Nothing about the sound
 * is ever reported.
 */
#ifndef ANSWER_COUNTERS_H
#define ANSWER_COUNTERS_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "settings_store.h"
#include "sound_player.h"

/* An answer as the answer page judged it: the answer's tag pattern and
 * its verdict. */
struct CountedAnswer {
  std::string answer;
  bool correct = false;
};

class MRDAnswerCounters : private DroppedChangeListener {
public:
  /* Loads the sound into the player (when the file is there) and reads
   * the setting. */
  explicit MRDAnswerCounters(std::unique_ptr<SoundPlayer> player);
  /* Writes the setting when it was changed and not saved. */
  ~MRDAnswerCounters();

  MRDAnswerCounters(const MRDAnswerCounters&) = delete;
  MRDAnswerCounters& operator=(const MRDAnswerCounters&) = delete;

  /* Counts one answer: a correct one adds to the correct count and 3 to
   * the score, a wrong one takes 1 from the score. */
  void RecordAnswer(bool correct);

  /* The quiz run of the pages being built; 0: none. */
  void SetRun(int32_t run) { m_run = run; }
  int32_t GetRun() const { return m_run; }

  /* Counts the answer given to the question (a text that names it within
   * its run) unless an answer to it was counted before in the same run,
   * and answers whether it counted now.  counted is the answer that counts
   * for the question: the one given, or the one counted before. */
  bool RecordAnswerOnce(const std::string& question, const CountedAnswer& given,
                        CountedAnswer& counted);

  /* The questions remaining, as the page being built counts them, noted
   * for the run: answers the fewest that a page of the run has counted so
   * far.  Outside a run, the count itself. */
  int32_t RemainingInRun(int32_t remaining);

  int32_t GetAnswerCount() const { return m_answerCount; }
  int32_t GetCorrectCount() const { return m_correctCount; }
  int32_t GetScore() const { return m_score; }

  /* Correct answers in percent of all answers; 0.0 before the first. */
  double GetPercentCorrect() const;

  /* Plays the correct-answer sound for the name "correct_answer" while
   * sounds are on; any other name does nothing. */
  void PlaySound(const std::string& name);

  /* Loads the sound unless it is loaded already. */
  void LoadCorrectAnswerSound();
  bool IsCorrectAnswerSoundLoaded() const { return m_soundLoaded; }

  /* Reads and writes the setting "/Options/PlaySounds"; either makes the
   * value in memory the stored one. */
  void LoadPreferences();
  void SavePreferences();

  bool GetPlaySounds() const { return m_playSounds; }
  void SetPlaySounds(bool play_sounds) { m_playSounds = play_sounds; }

private:
  void ChangeDropped(const wxString& path) override;

  int32_t m_answerCount;
  int32_t m_correctCount;
  int32_t m_score;
  int32_t m_run;
  /* The answer counted for each question, by run and question. */
  std::map<std::pair<int32_t, std::string>, CountedAnswer> m_counted;
  /* The fewest questions remaining that a page of each run counted. */
  std::map<int32_t, int32_t> m_remaining;
  bool m_playSounds;
  /* The value last read or written. */
  bool m_storedPlaySounds;
  std::unique_ptr<SoundPlayer> m_correctAnswerSound;
  bool m_soundLoaded;
};

/* MRDApp::GetAnswerCounters; raises MonadexException ("MRDFrame not
 * initialized.") while none are registered. */
MRDAnswerCounters& currentAnswerCounters();

/* The settings group and entry of the sound setting. */
extern const char kOptionsGroup[];    /* "/Options/" */
extern const char kPlaySoundsEntry[]; /* "PlaySounds" */

#endif
