/*
 * The quiz catalogue and its statistics (quiz_catalogue.h).
 */
#include "quiz_catalogue.h"

#include <memory>

#include "language_config.h"
#include "language_state.h"
#include "mrd_env.h"
#include "quiz_random.h"
#include "tag_regex.h"
#include "tag_strings.h"
#include "tags_exception.h"

namespace {

/* The expressions of one count or search, each compiled once and matched
 * against whole texts: T is used as "^" + T + "$", so in a text with
 * alternatives the anchors hold the first and the last one only. */
class WholeTextMatches {
public:
  bool accepts(const std::string& expression, const wxString& text) {
    // The regex is compiled on the first call for an expression and reused on later calls, so a
    // count over many images compiles each expression only once. The cache key is the bare
    // expression, without the added anchors.
    std::unique_ptr<TagRegex>& regex = m_compiled[expression];
    if (!regex) regex.reset(new TagRegex("^" + expression + "$", TagRegex::kMatchNothing));
    return regex->matchesIn(text);
  }

private:
  // The cache lives as long as the WholeTextMatches object, so each count or search gets its own
  // compiled set.
  std::map<std::string, std::unique_ptr<TagRegex>> m_compiled;
};

/* The bare tags of the image as wide texts, ready for matching. */
std::vector<wxString> imageTags(const std::string& language, const std::string& id) {
  std::vector<wxString> tags;
  for (const std::string& tag : splitTagsText(getImageString(language, id, "tags", false))) {
    tags.push_back(wxString::FromUTF8(tag));
  }
  return tags;
}

wxString quizName(const std::string& language, const std::string& id) {
  return wxString::FromUTF8(getImageString(language, id, "quiz_name", false));
}

/* Whether one of the image's exercises selects it. */
bool isInAQuiz(const std::string& language, const std::string& id,
               const ExerciseMap& exercises, WholeTextMatches& matches) {
  // The quiz name is read once per image, before any exercise is tried.
  const wxString name = quizName(language, id);
  for (const auto& exercise : exercises) {
    // Only exercises whose expression accepts the whole quiz name go on to have their patterns
    // tried against the tags.
    if (!matches.accepts(exercise.first, name)) continue;
    // The tags are read only after an exercise accepts the name, and they are read again for each
    // exercise that does.
    const std::vector<wxString> tags = imageTags(language, id);
    for (const std::string& pattern : exercise.second) {
      for (const wxString& tag : tags) {
        // Any pattern of any accepting exercise matching any single tag is enough, and the first
        // hit returns, so an image counts once however many exercises select it.
        if (matches.accepts(pattern, tag)) return true;
      }
    }
  }
  return false;
}

}  // namespace

std::string getMemberText(const JSONValue& node, const std::string& key) {
  const JSONValue* member = node.getObjectValue(key);
  // An absent member gives an empty string instead of an error.
  return member == nullptr ? std::string() : member->getString();
}

const JSONValueList& getMemberList(const JSONValue& node, const std::string& key) {
  // The static default gives the returned reference a lifetime beyond the call when the member is
  // absent.
  static const JSONValue no_list;
  const JSONValue* member = node.getObjectValue(key);
  return (member == nullptr ? no_list : *member).getList();
}

const JSONValue& getQuizCatalogue(const std::string& language) {
  const MRDEnv* env = CurrentMRDEnv();
  if (env == nullptr) throw TagsException("MRDEnv not initialized.");
  const JSONValue* quizzes = env->getQuizzes(language);
  if (quizzes == nullptr) {
    throw TagsException("Quizzes not found for Language '" + language + "'.");
  }
  return *quizzes;
}

const JSONValue& getQuizCategories(const std::string& language) {
  // The categories are the catalogue's own member named by the language, for example
  // quizzes["greek"] inside the "greek" catalogue.
  const JSONValue* categories = getQuizCatalogue(language).getObjectValue(language);
  if (categories == nullptr) {
    throw TagsException("Quizze categories list not found for Language '" + language + "'.");
  }
  return *categories;
}

void collectExercisePatterns(const JSONValue& node, ExerciseMap& exercises) {
  // The node's type is read once, before its children are visited. Children of an
  // exercise_container are taken as exercises and not searched further, while children of any
  // other node are descended into, so the path group → group → container still reaches the
  // container's exercises.
  const bool is_quiz = getMemberText(node, "type") == "exercise_container";
  for (const std::unique_ptr<JSONValue>& child : getMemberList(node, "content")) {
    if (is_quiz) {
      addExercisePatterns(*child, exercises);
    } else {
      collectExercisePatterns(*child, exercises);
    }
  }
}

void addExercisePatterns(const JSONValue& exercise, ExerciseMap& exercises) {
  // A new exercise expression gets an empty set, and a repeated pattern under the same expression
  // is stored once.
  exercises[getMemberText(exercise, "exercise")].insert(getMemberText(exercise, "pattern"));
}

void computeQuizStatistics(const std::string& language, int32_t& total_quizzes,
                           int32_t& images_in_quizzes) {
  // Both outputs are zeroed before any lookup that can throw, so they read 0 if an exception
  // leaves early.
  total_quizzes = 0;
  images_in_quizzes = 0;
  const JSONValue* stats = getQuizCatalogue(language).getObjectValue("stats");
  if (stats != nullptr) {
    const JSONValue* total = stats->getObjectValue("total_quizzes");
    if (total != nullptr) total_quizzes = static_cast<int32_t>(total->getInteger());
  }
  ExerciseMap exercises;
  // The exercises of every category are merged into one map before any image is tested.
  for (const std::unique_ptr<JSONValue>& node : getQuizCategories(language).getList()) {
    collectExercisePatterns(*node, exercises);
  }
  // A single matcher is shared across all images, so each expression is compiled once for the
  // whole count.
  WholeTextMatches matches;
  for (const std::string& id : getImageIds(language)) {
    if (isInAQuiz(language, id, exercises, matches)) ++images_in_quizzes;
  }
}

void getImageListStats(const std::string& language, int32_t& forms, int32_t& lemmas) {
  forms = 0;
  lemmas = 0;
  const MRDEnv* env = CurrentMRDEnv();
  if (env == nullptr) throw TagsException("MRDEnv not initialized.");
  const JSONValue* image_list = env->getImageList(language);
  if (image_list == nullptr) {
    throw TagsException("Image list not found for Language '" + language + "'.");
  }
  const JSONValue* stats = image_list->getObjectValue("stats");
  // Unlike the quiz catalogue, an image list without "stats" raises an exception rather than
  // giving zeros.
  if (stats == nullptr) {
    throw TagsException("imagelist for language '" + language + "' does not have entry '" +
                        "stats" + "'");
  }
  const JSONValue* form_count = stats->getObjectValue("forms");
  if (form_count != nullptr) forms = static_cast<int32_t>(form_count->getInteger());
  const JSONValue* lemma_count = stats->getObjectValue("lemmas");
  if (lemma_count != nullptr) lemmas = static_cast<int32_t>(lemma_count->getInteger());
}

std::vector<std::string> findQuizImages(const std::string& language,
                                        const std::string& pattern,
                                        const std::string& exercise) {
  WholeTextMatches matches;
  std::vector<std::string> ids;
  for (const std::string& id : getImageIds(language)) {
    // The exercise expression is tested before the tags are read, so images with a non-matching
    // quiz name cost only one match.
    if (!matches.accepts(exercise, quizName(language, id))) continue;
    for (const wxString& tag : imageTags(language, id)) {
      if (matches.accepts(pattern, tag)) {
        ids.push_back(id);
        // Stopping at the first matching tag keeps each id in the result once, and ids keep the
        // order getImageIds gives them.
        break;
      }
    }
  }
  return ids;
}

std::vector<std::string> makeQuestionList(const std::string& language,
                                          const std::string& pattern,
                                          const std::string& exercise) {
  std::vector<std::string> questions = findQuizImages(language, pattern, exercise);
  shuffleList(questions);
  // The pattern is appended after the shuffle so it is always the last element. With no matching
  // images, the list holds only the pattern.
  questions.push_back(pattern);
  return questions;
}

wxString getLanguageDisplayName(const std::string& language) {
  static const char* const names[][2] = {{"greek", "Greek"},     {"hebrew", "Hebrew"},
                                         {"spanish", "Spanish"}, {"italian", "Italian"},
                                         {"latin", "Latin"},     {"aramaic", "Aramaic"}};
  for (const auto& name : names) {
    // The comparison is exact and case-sensitive, so "Greek" falls through to "Unknown Language".
    if (language == name[0]) return name[1];
  }
  return "Unknown Language";
}
