/*
 * The answer counters, the correct-answer sound through a counting
 * player, and the sound setting in a settings home of the test's own,
 * also where the store drops a change of it.
 */
#include <gtest/gtest.h>

#include <wx/filename.h>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>

#include "answer_counters.h"
#include "language_state.h"
#include "settings_store.h"
#include "support_config.h"
#include "support_quiz.h"

namespace {

TEST(AnswerCounters, Tally) {
  const struct {
    const char* answers; /* r: right, w: wrong */
    int32_t count;
    int32_t correct;
    int32_t score;
    double percent;
  } cases[] = {
      {"", 0, 0, 0, 0.0},        {"rrw", 3, 2, 5, 200.0 / 3}, {"www", 3, 0, -3, 0.0},
      {"rrrr", 4, 4, 12, 100.0}, {"wr", 2, 1, 2, 50.0},
  };
  for (const auto& c : cases) {
    const LanguageFixture state;
    MRDAnswerCounters counters(std::unique_ptr<SoundPlayer>(new CountingSoundPlayer()));
    for (const char* a = c.answers; *a != '\0'; ++a) counters.RecordAnswer(*a == 'r');
    EXPECT_EQ(counters.GetAnswerCount(), c.count) << c.answers;
    EXPECT_EQ(counters.GetCorrectCount(), c.correct) << c.answers;
    EXPECT_EQ(counters.GetScore(), c.score) << c.answers;
    EXPECT_DOUBLE_EQ(counters.GetPercentCorrect(), c.percent) << c.answers;
  }
}

TEST(AnswerCounters, EachQuestionOfARunCountsOnce) {
  /* Each step: run, question, answer (r/w and the answer's text); then
   * whether it counted now, the answer that counts for the question, and
   * the tally. */
  const struct {
    int32_t run;
    const char* question;
    const char* answer;
    bool countedNow;
    const char* counted;
    int32_t count;
    int32_t correct;
  } steps[] = {
      {1, "0 12 7 P", "w:A", true, "w:A", 1, 0},
      {1, "0 12 7 P", "r:B", false, "w:A", 1, 0}, /* answered again */
      {1, "0 12 7 P", "w:A", false, "w:A", 1, 0},
      {1, "1 7 P", "r:C", true, "r:C", 2, 1},
      {1, "1 7 P", "w:D", false, "r:C", 2, 1},
      {2, "0 12 7 P", "r:B", true, "r:B", 3, 2}, /* the same question in a new run */
      {1, "1 7 P", "w:A", false, "r:C", 3, 2},   /* the first run again */
      {0, "0 12 7 P", "w:A", true, "w:A", 4, 2}, /* outside a run all count */
      {0, "0 12 7 P", "w:A", true, "w:A", 5, 2},
  };
  const LanguageFixture state;
  MRDAnswerCounters counters(std::unique_ptr<SoundPlayer>(new CountingSoundPlayer()));
  EXPECT_EQ(counters.GetRun(), 0);
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    const auto& step = steps[i];
    counters.SetRun(step.run);
    CountedAnswer given;
    given.answer = step.answer + 2;
    given.correct = step.answer[0] == 'r';
    CountedAnswer counted;
    EXPECT_EQ(counters.RecordAnswerOnce(step.question, given, counted), step.countedNow)
        << "step " << i;
    EXPECT_EQ(counted.answer, std::string(step.counted + 2)) << "step " << i;
    EXPECT_EQ(counted.correct, step.counted[0] == 'r') << "step " << i;
    EXPECT_EQ(counters.GetAnswerCount(), step.count) << "step " << i;
    EXPECT_EQ(counters.GetCorrectCount(), step.correct) << "step " << i;
  }
}

TEST(AnswerCounters, TheRemainingQuestionsOfARunAreTheFewestCounted) {
  /* Each step: run, the count of a page, what the badge shows. */
  const struct {
    int32_t run;
    int32_t remaining;
    int32_t shown;
  } steps[] = {
      {1, 3, 3}, {1, 2, 2}, {1, 3, 2}, /* a page of the run built again */
      {2, 5, 5}, {1, 1, 1}, {2, 5, 5}, /* two runs apart */
      {0, 4, 4}, {0, 7, 7},            /* outside a run */
  };
  const LanguageFixture state;
  MRDAnswerCounters counters(std::unique_ptr<SoundPlayer>(new CountingSoundPlayer()));
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    counters.SetRun(steps[i].run);
    EXPECT_EQ(counters.RemainingInRun(steps[i].remaining), steps[i].shown) << "step " << i;
  }
}

/* Answer counters over a counting player, in a data root of their own. */
class Sound : public ::testing::Test {
protected:
  Sound() : m_player(new CountingSoundPlayer(true)) {}

  MRDAnswerCounters& counters() {
    if (!m_counters) {
      m_counters.reset(new MRDAnswerCounters(std::unique_ptr<SoundPlayer>(m_player)));
    }
    return *m_counters;
  }
  void makeSoundFile() {
    ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(art())));
    writeWholeFile(art() + "/correct_answer.wav", "RIFF");
  }
  static std::string art() { return GetDataRoot() + "art"; }

  LanguageFixture m_state;
  CountingSoundPlayer* m_player;
  std::unique_ptr<MRDAnswerCounters> m_counters;
};

TEST_F(Sound, OnlyTheCorrectAnswerSoundPlays) {
  makeSoundFile();
  EXPECT_TRUE(counters().IsCorrectAnswerSoundLoaded());
  EXPECT_EQ(m_player->path(), wxString::FromUTF8(art() + "/correct_answer.wav"));
  for (const char* name : {"", "Correct_answer", "correct_answer ", "wrong_answer"}) {
    counters().PlaySound(name);
  }
  EXPECT_EQ(m_player->plays(), 0);
  counters().PlaySound("correct_answer");
  counters().PlaySound("correct_answer");
  EXPECT_EQ(m_player->plays(), 2);
  EXPECT_EQ(m_player->loadCalls(), 1);

  counters().SetPlaySounds(false);
  counters().PlaySound("correct_answer");
  EXPECT_EQ(m_player->plays(), 2);
}

TEST_F(Sound, AMissingFileIsLookedForAgain) {
  EXPECT_FALSE(counters().IsCorrectAnswerSoundLoaded());
  counters().PlaySound("correct_answer");
  EXPECT_EQ(m_player->loadCalls(), 0);
  EXPECT_EQ(m_player->plays(), 0);
  makeSoundFile();
  counters().PlaySound("correct_answer");
  EXPECT_EQ(m_player->loadCalls(), 1);
  EXPECT_EQ(m_player->plays(), 1);
}

TEST(SoundFailure, APlayerThatCannotLoadIsTriedAgain) {
  const LanguageFixture state;
  ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(GetDataRoot() + "art")));
  writeWholeFile(GetDataRoot() + "art/correct_answer.wav", "RIFF");
  CountingSoundPlayer* player = new CountingSoundPlayer(false);
  MRDAnswerCounters counters{std::unique_ptr<SoundPlayer>(player)};
  counters.PlaySound("correct_answer");
  counters.PlaySound("correct_answer");
  EXPECT_FALSE(counters.IsCorrectAnswerSoundLoaded());
  EXPECT_EQ(player->loadCalls(), 3); /* made, then twice more */
  EXPECT_EQ(player->plays(), 0);
}

/* A choice the store drops (a full disk at once, a lock held to the last
 * try later) leaves the counters on the file's value, as the store's line
 * says: the correct-answer sound stays off where the file has it off.
 * While the lock only keeps the choice, the counters go on with it. */
TEST_F(Sound, ADroppedChoiceLeavesTheFilesValue) {
  const std::string stored =
      "[Options]\nPlaySounds=0\n# " + std::string(200 * 1024, 'x') + "\n";
  makeSoundFile();
  for (const bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "a lock held to the last try" : "a full disk");
    const TempConfigHome home;
    writeWholeFile(home.storeFile(), stored);
    if (m_counters) {
      m_counters.reset();
      m_player = new CountingSoundPlayer();
    }
    ASSERT_FALSE(counters().GetPlaySounds());
    const int held = locked ? holdLock(home.storeFile()) : -1;
    testing::internal::CaptureStderr();
    {
      const FileSizeLimit disk(locked ? 0 : 64 * 1024);
      counters().SetPlaySounds(true);
      counters().SavePreferences();
      counters().PlaySound("correct_answer");
      EXPECT_EQ(m_player->plays(), locked ? 1 : 0);
      FinishPendingSettings();
    }
    if (held >= 0) ::close(held);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("/Options/PlaySounds is dropped"), std::string::npos) << said;
    EXPECT_FALSE(counters().GetPlaySounds());
    counters().PlaySound("correct_answer");
    EXPECT_EQ(m_player->plays(), locked ? 1 : 0);
    EXPECT_EQ(home.storeText(), stored);
  }
}

/* New counters: a new run of the program reads the setting. */
std::unique_ptr<MRDAnswerCounters> newRun() {
  return std::unique_ptr<MRDAnswerCounters>(
      new MRDAnswerCounters(std::unique_ptr<SoundPlayer>(new CountingSoundPlayer())));
}

TEST(SoundSetting, KeptInTheSettingsStore) {
  const LanguageFixture state;
  TempConfigHome home;
  EXPECT_EQ(home.storeFile().find(home.home()), 0u);
  EXPECT_TRUE(newRun()->GetPlaySounds()); /* no entry: on */
  EXPECT_EQ(home.storeText(), "");        /* and a run that changed nothing wrote nothing */

  {
    std::unique_ptr<MRDAnswerCounters> run = newRun();
    run->SetPlaySounds(false);
    run->SavePreferences();
    EXPECT_FALSE(newRun()->GetPlaySounds());
  }
  EXPECT_EQ(home.storeText(), "[Options]\nPlaySounds=0\n");
  EXPECT_FALSE(newRun()->GetPlaySounds());

  /* The stored value wins over the one in memory when it is read. */
  std::unique_ptr<MRDAnswerCounters> run = newRun();
  run->SetPlaySounds(true);
  run->LoadPreferences();
  EXPECT_FALSE(run->GetPlaySounds());

  /* A change not saved is written when the counters go. */
  run->SetPlaySounds(true);
  run.reset();
  EXPECT_EQ(home.storeText(), "[Options]\nPlaySounds=1\n");
}

/* Two copies of the program share the store: one that started earlier
 * and changed nothing does not undo, as it quits, what the other stored. */
TEST(SoundSetting, AnotherCopysChoiceSurvivesThisCopysExit) {
  const LanguageFixture state;
  const struct {
    const char* stored; /* the file as both copies start; null: none */
    bool chosen;        /* what the later copy stores */
    const char* after;
  } cases[] = {
      {nullptr, false, "[Options]\nPlaySounds=0\n"},
      {"[Options]\nPlaySounds=0\n", true, "[Options]\nPlaySounds=1\n"},
  };
  for (const auto& c : cases) {
    TempConfigHome home;
    if (c.stored != nullptr) writeWholeFile(home.storeFile(), c.stored);
    std::unique_ptr<MRDAnswerCounters> earlier = newRun();
    {
      std::unique_ptr<MRDAnswerCounters> later = newRun();
      later->SetPlaySounds(c.chosen);
      later->SavePreferences();
    }
    earlier.reset();
    EXPECT_EQ(home.storeText(), c.after);
    EXPECT_EQ(newRun()->GetPlaySounds(), c.chosen);
  }
}

/* A settings folder that is a file: sounds on, nothing stored. */
TEST(SoundSetting, AStoreThatCannotBeWrittenLeavesSoundsOn) {
  const LanguageFixture state;
  TempConfigHome home;
  writeWholeFile(home.file("a-file"), "");
  setenv("XDG_CONFIG_HOME", home.file("a-file").c_str(), 1);
  testing::internal::CaptureStderr();
  std::unique_ptr<MRDAnswerCounters> run = newRun();
  EXPECT_TRUE(run->GetPlaySounds());
  run->SetPlaySounds(false);
  run->SavePreferences();
  run->LoadPreferences();
  EXPECT_TRUE(run->GetPlaySounds());
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(readWholeFile(home.file("a-file")), "");
}

}  // namespace
