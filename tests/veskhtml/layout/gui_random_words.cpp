// Words a generator makes over every class of character, compared with
// the toolkit's whole word: drawn, dragged and highlighted alike.
#include <algorithm>
#include <iostream>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "gui_test.h"
#include "random_word.h"
#include "whole_word.h"

namespace {

// Words a generator makes over every class of character (and, when told,
// Han letters and kana), of 129 to 5 000 characters (most of them cut for
// their direction runs), `words` for each seed, in a face at 13 points:
// each is as wide as the toolkit's whole word, each of 60 drags takes the
// clusters the whole word puts under it, the highlight stands over the
// columns the toolkit's does, and the pixels are the toolkit's (the word
// painted, then five of the drags painted selected).  Each word that
// differs is told.  `row` names the run for the list of those known to
// fail.
void CompareRandomWords(const std::string& row, std::initializer_list<unsigned> seeds,
                        int words, const char* face = "DejaVu Sans", bool with_han = false) {
  int differing = 0, total = 0;
  for (unsigned seed : seeds) {
    std::mt19937 random(seed);
    for (int k = 0; k < words; ++k) {
      const size_t length = RandomLongWordLength(random);
      const wxString text = RandomWord(random, length, with_han);
      const std::string word = "seed " + std::to_string(seed) + ", word " + std::to_string(k) +
                               ", " + std::to_string(length) + " characters";
      SCOPED_TRACE(word);
      Canvas measuring(10, 10);
      const int height = InFace(measuring, face).GetTextExtent(text).y;
      const WholeWordDifference difference =
          CompareWithWholeWord(text, 13, 60, 5, seed + k, std::max(40, height + 10), face);
      ++total;
      EXPECT_TRUE(difference.Exact()) << Told(difference);
      if (difference.Exact()) continue;
      ++differing;
      std::cout << row << ", " << word << ": " << Told(difference) << "\n";
    }
  }
  const std::string told = std::to_string(differing) + " of " + std::to_string(total) +
                           " words differ from the toolkit's whole word";
  std::cout << row << ": " << told << "\n";
}

TEST(ShapedWords, RandomWordsOfEveryClassAreDrawnAndDraggedAsTheToolkitsWholeWord) {
  CompareRandomWords("random words", {73u, 1009u, 4242u}, 6);
}

// The longer run, by hand (--gtest_also_run_disabled_tests).
TEST(ShapedWords, DISABLED_ManyRandomWordsOfEveryClass) {
  CompareRandomWords("many random words", {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u}, 10);
}

// The shortest words a generator could make, beside the random ones: the
// empty word (no clusters for a drag to start from, nothing drawn) and
// words of one character (an Arabic letter, an embedding, a mark alone),
// each drawn and dragged as the toolkit's whole word.
TEST(ShapedWords, TheShortestWordsAreDrawnAndDraggedAsTheToolkitsWholeWord) {
  const char* const words[] = {"", "\xD8\xA8", "\xE2\x80\xAB", "\xCC\x81"};
  for (const char* utf8 : words) {
    const wxString text = wxString::FromUTF8(utf8);
    SCOPED_TRACE(std::to_string(text.length()) + " characters: " + std::string(utf8));
    const WholeWordDifference difference = CompareWithWholeWord(text, 13, 20, 4, 31);
    EXPECT_EQ(difference.drags, 20);
    EXPECT_TRUE(difference.Exact()) << Told(difference);
  }
}

// Words with Han letters and kana beside every other class, in every face:
// two words each.
TEST(ShapedWords, RandomWordsOfEveryClassInEveryFace) {
  unsigned seed = 8101;
  for (const char* face : kFaces) {
    SCOPED_TRACE(face);
    CompareRandomWords(std::string("random words with Han in ") + face, {seed++}, 2, face,
                       true);
  }
}

// The longer run in every face, by hand.
TEST(ShapedWords, DISABLED_ManyRandomWordsOfEveryClassInEveryFace) {
  for (const char* face : kFaces) {
    SCOPED_TRACE(face);
    CompareRandomWords(std::string("many random words with Han in ") + face,
                       {11u, 12u, 13u, 14u, 15u}, 8, face, true);
  }
}

}  // namespace
