/*
 * The application's statistics caches: per language, the numbers of word
 * forms and lemmas of its image list and of its quizzes and the images
 * they ask about, which the statistics page shows.
 *
 * Each number is computed on first use (MRDApp::getTagStats,
 * MRDApp::getQuizStats, mrd_app.h) and kept for the rest of the run; -1
 * marks a number not computed yet.  A computation that fails stores
 * nothing, so the next request computes again and fails again.  The slots
 * belong to the languages "greek", "hebrew", "spanish", "italian", "latin"
 * and "aramaic", in this order; other names have none.
 */
#ifndef APP_STATISTICS_H
#define APP_STATISTICS_H

#include <cstdint>
#include <string>

struct MRDLanguageStatistics {
  int32_t forms = -1;
  int32_t lemmas = -1;
  int32_t totalQuizzes = -1;
  int32_t imagesInQuizzes = -1;
};

enum { kStatisticsLanguageCount = 6 };

struct MRDStatisticsSlots {
  MRDLanguageStatistics languages[kStatisticsLanguageCount];
};

/* The slot of the language (compared byte for byte); null for a language
 * without one. */
MRDLanguageStatistics* findStatisticsSlot(MRDStatisticsSlots& slots,
                                          const std::string& language);

#endif
