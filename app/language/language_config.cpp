/*
 * The configuration lookups (language_config.h).  Their messages are
 * shown to the user as they stand.
 */
#include "language_config.h"

#include "monadex/foundation/json.h"
#include "monadex/foundation/string_func.h"
#include "language_state.h"
#include "mrd_env.h"
#include "tags_exception.h"

namespace {

// Ids from this number on name lemmas and lower ids name images: getImageText reads "9999" as
// images["9999"]["form"] but "10000" as lemma_metadata["10000"]["lemma"].
const int32_t kFirstLemmaId = 10000;

// Every lookup in this file starts here, so a call made while no language environment is current
// raises TagsException instead of reaching a null pointer.
const MRDEnv& environment() {
  const MRDEnv* env = CurrentMRDEnv();
  if (env == nullptr) throw TagsException("MRDEnv not initialized.");
  return *env;
}

/* "['a']['b']" for the messages. */
std::string quotedPath(const std::string& first, const std::string& second) {
  // For ("heb", "images") this gives "['heb']['images']".
  return "['" + first + "']['" + second + "']";
}

/* imagelist[section] of the language. */
const JSONValue& imageListSection(const std::string& language, const std::string& section) {
  // A language without an image list and an image list without the section raise different
  // messages.
  const JSONValue* image_list = environment().getImageList(language);
  if (image_list == nullptr) {
    throw TagsException("Image list not found for Language '" + language + "'.");
  }
  const JSONValue* value = image_list->getObjectValue(section);
  if (value == nullptr) {
    throw TagsException("imagelist for language '" + language + "' does not have entry '" +
                        section + "'");
  }
  return *value;
}

}  // namespace

std::vector<std::string> getImageIds(const std::string& language) {
  // Builds a new list of the section's member names on each call.
  return imageListSection(language, "images").getObjectKeys();
}

std::vector<std::string> getLemmaIds(const std::string& language) {
  return imageListSection(language, "lemmas").getObjectKeys();
}

std::string getImageListEntry(const std::string& language, const std::string& id,
                              const std::string& section, const std::string& key) {
  // The path for the messages is built only after the lookup, and only failures use it.
  const JSONValue* entry = imageListSection(language, section).getObjectValue(id);
  const std::string path = "imagelist" + quotedPath(language, section);
  if (entry == nullptr) throw TagsException(path + " does not have id '" + id + "'");
  // Entries of "lemmas" are plain strings, so key is ignored there; entries of every other section
  // are objects, and key picks one of their members.
  if (section == "lemmas") {
    if (entry->getKind() != kJSONString) {
      throw TagsException(path + "['" + id + "'] is not a string");
    }
    return entry->getString();
  }
  const JSONValue* member = entry->getObjectValue(key);
  if (member == nullptr) {
    throw TagsException(path + "['" + id + "'] does not have entry '" + key + "'");
  }
  // Unlike the "lemmas" case, the member's kind is not checked here.
  return member->getString();
}

std::string getImageString(const std::string& language, const std::string& id,
                           const std::string& key, bool lemma) {
  return getImageListEntry(language, id, lemma ? "lemmas" : "images", key);
}

std::string getImageLemma(const std::string& language, int32_t image_number) {
  // The number becomes its decimal text, which serves as the id in "images".
  return getImageString(language, long2string(image_number), "lemma", false);
}

std::string getImageTags(const std::string& language, const std::string& id) {
  return getImageString(language, id, "tags", false);
}

std::string getImageText(const std::string& language, const std::string& id) {
  // The number only chooses the section; the id text itself is what gets looked up.
  const int32_t number = static_cast<int32_t>(string2longlong(id));
  if (number < kFirstLemmaId) return getImageString(language, id, "form", false);
  return getImageListEntry(language, id, "lemma_metadata", "lemma");
}

std::string getLemmaGloss(const std::string& language, const std::string& lemma_id) {
  try {
    // The catch takes every exception, including the one for a missing environment, so every
    // failure here yields "".
    return getImageListEntry(language, lemma_id, "lemma_metadata", "gloss");
  } catch (...) {
    return "";
  }
}

std::string getLanguageString(const std::string& language, const std::string& key) {
  const JSONValue* strings = environment().getStrings(language);
  if (strings == nullptr) {
    throw TagsException("String list not found for Language '" + language + "'.");
  }
  const JSONValue* value = strings->getObjectValue(key);
  // An absent key and a key that is not a string raise different messages.
  if (value == nullptr)
    throw TagsException("strings" + quotedPath(language, key) + " not present.");
  if (value->getKind() != kJSONString) {
    throw TagsException("strings" + quotedPath(language, key) +
                        " does not point to a string.");
  }
  return value->getString();
}

std::vector<std::string> getTagStructureList(const std::string& language,
                                             const std::string& section,
                                             const std::string& key) {
  // Walks three levels: the tag structure, then section, then key. The first missing level names
  // itself in the message.
  const JSONValue* structure = environment().getTagStructure(language);
  if (structure == nullptr) {
    throw TagsException("Tag structure not found for Language '" + language + "'.");
  }
  const JSONValue* part = structure->getObjectValue(section);
  if (part == nullptr) {
    throw TagsException("Tag structure for language '" + language + "' does not have entry '" +
                        section + "'");
  }
  const JSONValue* list = part->getObjectValue(key);
  if (list == nullptr) {
    throw TagsException("tag_structure for language '" + language + "' ['" + section +
                        "'] does not have entry '" + key + "'");
  }
  std::vector<std::string> texts;
  for (const std::unique_ptr<JSONValue>& element : list->getList()) {
    // The elements' kinds are not checked; each is read with getString.
    texts.push_back(element->getString());
  }
  return texts;
}
