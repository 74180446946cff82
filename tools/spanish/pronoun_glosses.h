/*
 * Whether the English gloss of a pronoun's lemma is a meaning of the form
 * itself: the answer page says "meaning '...'" under every form, so the
 * gloss must not speak of another person, number or gender.
 *
 * A gloss is a list of English renderings ("him, it (direct object)").
 * Every English personal or possessive pronoun in it (he, her, them, our,
 * yourselves, ...) must fit at least one reading of the form; the words in
 * parentheses say which "you" is meant: "familiar" the second person
 * singular, "familiar plural" the second person plural, "polite" usted or
 * ustedes, which the data counts as third persons.  A gloss without any
 * English pronoun names no person and does not pass either.
 */
#ifndef PRONOUN_GLOSSES_H
#define PRONOUN_GLOSSES_H

#include <string>
#include <vector>

/* What one tag of the form shows, as the codes of tag_structure.tsv:
 * person "1" "2" "3", number "S" "P", gender "M" "F"; "-" (or "") for a
 * feature the tag does not show, which any English word fits. */
struct PronounReading {
  std::string person;
  std::string number;
  std::string gender;
};

/* Empty when the gloss can be a meaning of a form with these readings;
 * otherwise the reason, naming the first word that fits no reading. */
std::string pronounGlossMisfit(const std::string& gloss,
                               const std::vector<PronounReading>& readings);

#endif
