/*
 * The lookups in the language configuration document: the image list,
 * the display strings and the tag structure of a language.
 *
 * The document lives in the application's MRDEnv (read once from the
 * database at start-up); these functions reach it through
 * MRDApp::GetMRDEnv, take the language key first, and answer UTF-8 text.
 * Each walks the document by key and raises TagsException with a message
 * naming what is missing at the first check that fails ("MRDEnv not
 * initialized." before start-up); nothing is cached, so the next call
 * checks again.  A member of the wrong kind reads as empty where no check
 * is stated: a non-string as "", a non-list as an empty list.
 *
 * Lists of member names are in byte-wise order ("10000" before "2");
 * lists from the document are in the order the JSON reader delivers them.
 * Both are built afresh on every call, so callers that loop over images
 * ask for the ids once.
 */
#ifndef LANGUAGE_CONFIG_H
#define LANGUAGE_CONFIG_H

#include <cstdint>
#include <string>
#include <vector>

/* The ids of imagelist "images" and of imagelist "lemmas". */
std::vector<std::string> getImageIds(const std::string& language);
std::vector<std::string> getLemmaIds(const std::string& language);

/* imagelist[section][id]: its text for the section "lemmas", else the text
 * of its member key. */
std::string getImageListEntry(const std::string& language, const std::string& id,
                              const std::string& section, const std::string& key);

/* getImageListEntry in "lemmas" when lemma is set, else in "images". */
std::string getImageString(const std::string& language, const std::string& id,
                           const std::string& key, bool lemma);

/* The lemma id of the image with that number. */
std::string getImageLemma(const std::string& language, int32_t image_number);

/* The image's raw "tags" text: every tag string between colons. */
std::string getImageTags(const std::string& language, const std::string& id);

/* What the picture of the id shows: an image's form below 10000, a lemma's
 * text (lemma_metadata "lemma") from 10000 on. */
std::string getImageText(const std::string& language, const std::string& id);

/* lemma_metadata[id]["gloss"]; the empty text instead of any failure. */
std::string getLemmaGloss(const std::string& language, const std::string& lemma_id);

/* strings[key], which must be a string. */
std::string getLanguageString(const std::string& language, const std::string& key);

/* The texts of the list tag_structure[section][key], in list order. */
std::vector<std::string> getTagStructureList(const std::string& language,
                                             const std::string& section,
                                             const std::string& key);

#endif
