/*
 * What the tests of the data tools share: where the sources and the built
 * tools are, and the Spanish data as the generator builds it.
 */
#ifndef SUPPORT_DATA_H
#define SUPPORT_DATA_H

#include <string>

#include "language_document.h"
#include "spanish_sources.h"

/* data/spanish/ of the source tree. */
std::string spanishSourcesFolder();

/* The small fixture data set of the linter's tests. */
std::string fixtureFolder();

/* The sources of data/spanish/ and their document, read once. */
const SpanishSources& spanishSources();
const LanguageDocument& spanishDocument();

/* A new empty folder under the system's temporary folder. */
std::string makeTemporaryFolder();

#endif
