/*
 * The English gloss of a pronoun against the person, number and gender of
 * the form: the glosses of the bundled data, those that once stood under
 * the wrong forms, and the qualifiers of "you".
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pronoun_glosses.h"

namespace {

const PronounReading k1S{"1", "S", "-"};
const PronounReading k2S{"2", "S", "-"};
const PronounReading k2P{"2", "P", "-"};
const PronounReading k3S{"3", "S", "-"};
const PronounReading k3P{"3", "P", "-"};
const PronounReading k3SM{"3", "S", "M"};
const PronounReading k3SF{"3", "S", "F"};
const PronounReading k3PM{"3", "P", "M"};
const PronounReading k3PF{"3", "P", "F"};

TEST(PronounGlosses, EachEnglishPronounFitsSomeReadingOfTheForm) {
  const struct {
    const char* gloss;
    std::vector<PronounReading> readings;
    const char* misfit; /* "" when the gloss fits */
  } cases[] = {
      {"he", {k3SM}, ""},
      {"she", {k3SF}, ""},
      {"he", {k3SF}, "\"he\" fits none of its tags"},  /* ella */
      {"he", {k3PM}, "\"he\" fits none of its tags"},  /* ellos */
      {"they", {k3PF}, ""},
      {"they", {k3SF}, "\"they\" fits none of its tags"},
      {"I", {k1S}, ""},
      {"him, it (direct object)", {k3SM}, ""},
      {"him, it (direct object)", {k3SF}, "\"him\" fits none of its tags"}, /* la */
      {"her, it (direct object)", {k3SF}, ""},
      {"them (direct object)", {k3PM}, ""},
      {"to him, to her (indirect object)", {k3S}, ""},
      {"to him, to her (indirect object)", {k3P}, "\"him\" fits none of its tags"}, /* les */
      {"to them (indirect object)", {k3P}, ""},
      {"himself, herself, themselves", {k3S, k3P}, ""},
      {"himself, herself, themselves", {k3S}, "\"themselves\" fits none of its tags"},
      {"you (polite)", {k3S}, ""},
      {"you (polite)", {k3P}, ""},
      {"you (polite)", {k2S}, "\"you\" fits none of its tags"},
      {"you (familiar)", {k2S}, ""},
      {"you (familiar)", {k2P}, "\"you\" fits none of its tags"},
      {"you (familiar plural)", {k2P}, ""},
      {"your, yours (familiar plural)", {k2S}, "\"your\" fits none of its tags"},
      {"us", {{"1", "P", "-"}}, ""},
      {"our, ours", {k1S}, "\"our\" fits none of its tags"},
      /* a possessive's own gender is that of the things possessed */
      {"his, her, its, their, your (polite)", {{"3", "S", ""}, {"3", "P", ""}}, ""},
      {"my", {{"1", "S", ""}}, ""},
      {"to be", {k3S}, "it names no person"},
      {"", {k3S}, "it names no person"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pronounGlossMisfit(c.gloss, c.readings), c.misfit) << c.gloss;
  }
}

}  // namespace
