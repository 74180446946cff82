// Words a generator makes over every class of character, compared with
// the toolkit's whole word: drawn, dragged and highlighted alike.
#include <iostream>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "random_word.h"
#include "whole_word.h"

namespace {

// Words a generator makes over every class of character, of 129 to 5 000
// characters (most of them cut for their direction runs), `words` for
// each seed: each is as wide as the toolkit's whole word, each of 60 drags
// takes the clusters the whole word puts under it, and the highlight
// stands over the columns the toolkit's does.  The pixels that differ
// from the toolkit's drawing of the word whole (the word painted, then
// five of the drags painted selected) are told for each word: a few words
// still differ, for causes not yet found (bench/LIMITS.md).
void CompareRandomWords(std::initializer_list<unsigned> seeds, int words) {
  int differing = 0, total = 0;
  for (unsigned seed : seeds) {
    std::mt19937 random(seed);
    for (int k = 0; k < words; ++k) {
      const size_t length = RandomLongWordLength(random);
      const wxString text = RandomWord(random, length);
      SCOPED_TRACE("seed " + std::to_string(seed) + ", word " + std::to_string(k) + ", " +
                   std::to_string(length) + " characters");
      const WholeWordDifference difference = CompareWithWholeWord(text, 13, 60, 5, seed + k);
      EXPECT_EQ(difference.widget_width, difference.whole_width);
      EXPECT_EQ(difference.pixels, 0);
      EXPECT_EQ(difference.wrong_drags, 0) << difference.first_wrong;
      EXPECT_EQ(difference.highlight_columns, 0);
      ++total;
      if (difference.pixels == 0 && difference.wrong_drags == 0 &&
          difference.highlight_columns == 0)
        continue;
      ++differing;
      std::cout << "seed " << seed << ", word " << k << ", " << length
                << " characters: " << difference.pixels << " pixels, "
                << difference.wrong_drags << " of " << difference.drags << " drags, "
                << difference.highlight_columns << " highlighted columns differ; "
                << difference.first_wrong << "\n";
    }
  }
  std::cout << differing << " of " << total << " words differ from the toolkit's whole word\n";
}

TEST(ShapedWords, RandomWordsOfEveryClassAreDrawnAndDraggedAsTheToolkitsWholeWord) {
  CompareRandomWords({73u, 1009u, 4242u}, 6);
}

// The longer run, by hand (--gtest_also_run_disabled_tests).
TEST(ShapedWords, DISABLED_ManyRandomWordsOfEveryClass) {
  CompareRandomWords({1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u}, 10);
}

}  // namespace
