/*
 * The statistics caches and MRDApp's statistics (app_statistics.h).
 */
#include "app_statistics.h"

#include "monadex/foundation/monadex_exception.h"
#include "mrd_app.h"
#include "mrd_app_state.h"
#include "quiz_catalogue.h"

namespace {

// The names in slot order: a language's position here is the index of its slot in
// MRDStatisticsSlots::languages.
const char* const kStatisticsLanguages[kStatisticsLanguageCount] = {
    "greek", "hebrew", "spanish", "italian", "latin", "aramaic"};

/* The slot of the language in the current state; null without a state
 * or a slot. */
MRDLanguageStatistics* currentSlot(const std::string& language) {
  MRDAppState* state = MRDAppState::GetCurrent();
  return state == nullptr ? nullptr : findStatisticsSlot(state->m_statistics, language);
}

/* Answers the two slots, computing them first while the first is -1; a
 * computation that raises stores nothing. */
void cachedPair(const std::string& language,
                void (*compute)(const std::string&, int32_t&, int32_t&), int32_t& first,
                int32_t& second, int32_t& first_out, int32_t& second_out) {
  // Only the first number is tested, so a pair is computed, or left alone, as a whole.
  if (first == -1) {
    // Computing into locals keeps the first slot at -1 until both numbers have come back, which
    // the test above depends on.
    int32_t computed_first = 0;
    int32_t computed_second = 0;
    compute(language, computed_first, computed_second);
    first = computed_first;
    second = computed_second;
  }
  first_out = first;
  second_out = second;
}

}  // namespace

MRDLanguageStatistics* findStatisticsSlot(MRDStatisticsSlots& slots,
                                          const std::string& language) {
  for (int i = 0; i < kStatisticsLanguageCount; ++i) {
    // A byte-for-byte comparison, so "Greek" or "greek " finds no slot.
    if (language == kStatisticsLanguages[i]) return &slots.languages[i];
  }
  return nullptr;
}

void MRDApp::getQuizStats(const std::string& language, int32_t& total_quizzes,
                          int32_t& images_in_quizzes) {
  MRDLanguageStatistics* slot = currentSlot(language);
  // Without a state or a slot this returns quietly and leaves both outputs as the caller had them.
  if (slot == nullptr) return;
  cachedPair(language, computeQuizStatistics, slot->totalQuizzes, slot->imagesInQuizzes,
             total_quizzes, images_in_quizzes);
}

void MRDApp::getTagStats(const std::string& language, int32_t& forms, int32_t& lemmas) {
  MRDLanguageStatistics* slot = currentSlot(language);
  if (slot == nullptr) {
    // Unlike getQuizStats, a language without a slot (or a missing state) is an error here.
    throw MonadexException("MRDapp::getTagStats(): Unknown language: " + language);
  }
  cachedPair(language, getImageListStats, slot->forms, slot->lemmas, forms, lemmas);
}

void MRDApp::ResetStatistics() {
  MRDAppState* state = MRDAppState::GetCurrent();
  // Fresh slots put all four numbers of every language back to -1, so the next request of each
  // computes again; without a state nothing changes.
  if (state != nullptr) state->m_statistics = MRDStatisticsSlots();
}
