/*
 * Finding a word's picture in the language data by what it shows, for
 * tests that ask about a given word (the language tests and the program's
 * end-to-end walk alike).
 */
#ifndef SUPPORT_IMAGES_H
#define SUPPORT_IMAGES_H

#include <string>

/* The id of the picture of the form as a form of the lemma (its text);
 * a test failure and "" when the data has none. */
std::string imageOf(const std::string& language, const std::string& form,
                    const std::string& lemma);

#endif
