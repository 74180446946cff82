/*
 * The statistics caches and MRDApp's statistics (app_statistics.h).
 */
#include "app_statistics.h"

#include "monadex/foundation/monadex_exception.h"
#include "mrd_app.h"
#include "mrd_app_state.h"
#include "quiz_catalogue.h"

namespace {

// A name's position in this table is its index in MRDStatisticsSlots::languages, and a language
// that is not listed has no slot.
const char* const kStatisticsLanguages[kStatisticsLanguageCount] = {
    "greek", "hebrew", "spanish", "italian", "latin", "aramaic"};

/* The slot of the language in the current state; null without a state
 * or a slot. */
MRDLanguageStatistics* currentSlot(const std::string& language) {
  MRDAppState* state = MRDAppState::GetCurrent();
  return state == nullptr ? nullptr : findStatisticsSlot(state->m_statistics, language);
}

}  // namespace

// The search is a linear, case-sensitive exact match: "latin" gives &slots.languages[4], while
// "Latin" or "french" gives null.
MRDLanguageStatistics* findStatisticsSlot(MRDStatisticsSlots& slots,
                                          const std::string& language) {
  for (int i = 0; i < kStatisticsLanguageCount; ++i) {
    if (language == kStatisticsLanguages[i]) return &slots.languages[i];
  }
  return nullptr;
}

// With no current state or no slot, both outputs are left as the caller passed them and no error
// is raised.
void MRDApp::getQuizStats(const std::string& language, int32_t& total_quizzes,
                          int32_t& images_in_quizzes) {
  MRDLanguageStatistics* slot = currentSlot(language);
  if (slot == nullptr) return;
  // A value of -1 marks counts not yet computed, so computeQuizStatistics runs once per language
  // for each state until ResetStatistics.
  if (slot->totalQuizzes == -1) {
    int32_t total = 0;
    int32_t images = 0;
    computeQuizStatistics(language, total, images);
    slot->totalQuizzes = total;
    slot->imagesInQuizzes = images;
  }
  total_quizzes = slot->totalQuizzes;
  images_in_quizzes = slot->imagesInQuizzes;
}

void MRDApp::getTagStats(const std::string& language, int32_t& forms, int32_t& lemmas) {
  MRDLanguageStatistics* slot = currentSlot(language);
  // Unlike getQuizStats, a language without a slot raises here, and so does a missing current
  // state.
  if (slot == nullptr) {
    throw MonadexException("MRDapp::getTagStats(): Unknown language: " + language);
  }
  // Both counts come from one getImageListStats call and are stored together, so lemmas is only
  // valid while forms is not -1.
  if (slot->forms == -1) {
    int32_t form_count = 0;
    int32_t lemma_count = 0;
    getImageListStats(language, form_count, lemma_count);
    slot->forms = form_count;
    slot->lemmas = lemma_count;
  }
  forms = slot->forms;
  lemmas = slot->lemmas;
}

void MRDApp::ResetStatistics() {
  MRDAppState* state = MRDAppState::GetCurrent();
  // A default-constructed set replaces every slot, so each later query computes its counts again.
  if (state != nullptr) state->m_statistics = MRDStatisticsSlots();
}
