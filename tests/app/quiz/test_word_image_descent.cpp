/*
 * The descent that the pages give a word image: the rows of its picture
 * below the word's baseline, in page pixels, so that the word stands on the
 * line's baseline at scale 1 and 2 alike; the language's fixed descent
 * where no picture can be measured.
 */
#include <gtest/gtest.h>

#include <string>

#include "quiz_fragments.h"
#include "renderer_state.h"
#include "support_fonts.h"
#include "support_language.h"
#include "word_image.h"

namespace {

const char kDocument[] = R"({
  "spanish": {"imagelist": {
    "images": {"1": {"form": "ser"}, "2": {"form": "querer"}, "3": {"form": "trabajé"},
               "4": {"form": "hacer"}}}}
})";

TEST(WordImageDescent, TheWordsOwnAtEveryScale) {
  for (const double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    LanguageFixture language(kDocument);
    RendererState images;
    images.m_fontEnv = programRenderer(96, 96, scale);
    const int32_t ser = wordImageDescent("spanish", 1, true);
    const int32_t querer = wordImageDescent("spanish", 2, true);
    const int32_t trabaje = wordImageDescent("spanish", 3, true);
    const int32_t hacer = wordImageDescent("spanish", 4, true);
    /* The margin below a word on the baseline (6 page pixels less the row
     * that holds the baseline, and a round letter's overshoot); descenders
     * reach further. */
    EXPECT_GE(ser, 5);
    EXPECT_LE(ser, 6);
    EXPECT_GE(hacer, 5);
    EXPECT_LE(hacer, 6);
    EXPECT_GE(querer, ser + 4);
    EXPECT_GE(trabaje, ser + 4);
    EXPECT_EQ(GetWordImageDescent("spanish", "2", false), std::to_string(querer));
    EXPECT_EQ(wordImageDescent("spanish", 99, true), -1); /* no such word */
  }
}

TEST(WordImageDescent, WithoutARendererTheLanguagesFixedOne) {
  LanguageFixture language(kDocument);
  EXPECT_EQ(wordImageDescent("spanish", 2, true), -1);
  EXPECT_EQ(GetWordImageDescent("spanish", "2", false), "8");
  EXPECT_EQ(GetWordImageDescent("spanish", "2", true), "23");
}

}  // namespace
