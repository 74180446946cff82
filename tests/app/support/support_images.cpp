/*
 * Finding a word's picture (support_images.h).
 */
#include "support_images.h"

#include <gtest/gtest.h>

#include "language_config.h"
#include "tag_strings.h"

std::string imageOf(const std::string& language, const std::string& form,
                    const std::string& lemma) {
  const std::string lemma_id = findLemmaId(language, lemma);
  // Takes the first picture, in getImageIds's order, whose text is the form and whose lemma entry
  // holds the lemma's id.
  for (const std::string& id : getImageIds(language)) {
    if (getImageText(language, id) == form &&
        getImageString(language, id, "lemma", false) == lemma_id) {
      return id;
    }
  }
  // ADD_FAILURE lets the test go on, with "" as the id.
  ADD_FAILURE() << "no picture of " << form << " of " << lemma;
  return "";
}
