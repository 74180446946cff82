/*
 * The linter of a language database's data: the checks that keep the
 * configuration document and the database script fit for the program.
 *
 * The document is read with the engine's own JSON reader, so the checks see
 * what the program will see.  Every fault names its rule:
 *   ids             image ids 1-9999, lemma ids from 10000, decimal, none twice
 *   lemma-links     every image's lemma exists in "lemmas" and "lemma_metadata"
 *                   with one text; 10000 is "?" of no image, 10001 is "yo",
 *                   gloss "I"; every other lemma has an image; texts unique
 *   anchors         [a-z0-9_]+, unique over the quiz tree
 *   tags-enclosed   the tags text is ":" tag ":" tag ... ":", no empty tag
 *   tag-width       a tag is its part-of-speech code and one code per feature
 *   tag-codes       each feature's code is a listed one or all "-"
 *   tag-layout      the tags of an image share one layout, the one the
 *                   program finds for the image's whole tags text
 *   pronoun-glosses a pronoun's lemma gloss speaks of the form's own person,
 *                   number and gender (pronoun_glosses.h)
 *   code-chars      codes are [A-Z0-9]+, none twice in a feature
 *   code-width      the codes of a feature have one width
 *   feature-names   [a-z_]+, listed in tag_options, and no name of the quiz
 *                   pages' own parameters (a feature is a form field there)
 *   patterns        "|"-joined alternatives, each a part-of-speech code and
 *                   per feature a listed code or all "."
 *   display-texts   no " \ & < in texts the pages show (lemma markers apart)
 *   markers         "<lemmaimg X>" only in quiz and group titles, X a lemma
 *   strings         a name for every part of speech and code, a prompt for
 *                   every feature
 *   fixed-ids       the front page's images exist with their forms and one
 *                   six-character subject pronoun tag each
 *   pictures        the script stores every picture the program asks for,
 *                   as base64 PNG
 *   exercise-selects  every exercise asks at least one image
 *   order           lists come out of the reader in the author's order
 *   stats           "stats" hold the counted numbers
 *   script          one db object whose json is the document
 */
#ifndef LINTER_H
#define LINTER_H

#include <string>
#include <utility>
#include <vector>

#include "language_document.h"

struct LintInput {
  std::string documentText;                   /* the JSON */
  std::string scriptText;                     /* the TQL script */
  const LanguageDocument* authored = nullptr; /* the author's order */
  std::vector<std::string> requiredPictures;
  std::vector<std::pair<int, std::string>> frontPage; /* image id, form */
};

struct LintFault {
  std::string rule;
  std::string message;
};

std::vector<LintFault> lintLanguageData(const LintInput& input);

/* The part-of-speech code the program finds in a tag text (its own table,
 * parts_of_speech.h), or "" where it finds none. */
std::string spanishPartOfSpeech(const std::string& tags);

#endif
