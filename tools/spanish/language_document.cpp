/*
 * Building the Spanish configuration document from the sources and the
 * conjugator.
 */
#include "language_document.h"

#include <set>
#include <utility>

#include "source_text.h"

const char kExerciseContainer[] = "exercise_container";
const char kCategory[] = "category";

namespace {

void addString(LanguageDocument& document, const std::string& key, const std::string& text) {
  // std::map::emplace keeps the first value and reports false for a key already present, so any
  // repeated key stops the build instead of overwriting a string. The key may be a part-of-speech
  // code or a feature's -choose or -code key.
  if (!document.strings.emplace(key, text).second) {
    throw SourceError("tag_structure.tsv: the string \"" + key + "\" is given twice");
  }
}

void addTagStructure(const SpanishSources& sources, LanguageDocument& document) {
  for (const PartOfSpeechSource& pos : sources.partsOfSpeech) {
    document.tagSequence[pos.code] = pos.features;
    addString(document, pos.code, pos.name);
  }
  for (const FeatureSource& feature : sources.features) {
    // operator[] creates the feature's empty code list on first use; codes are then appended in
    // source order, which the writer preserves.
    std::vector<std::string>& codes = document.tagOptions[feature.name];
    addString(document, feature.name + "-choose", feature.prompt);
    for (const auto& code : feature.codes) {
      codes.push_back(code.first);
      addString(document, feature.name + "-" + code.first, code.second);
    }
  }
}

/* Lemma ids: the placeholder, the pronouns' headwords (yo first), then the
 * verbs by rank. */
std::map<std::string, int> addLemmas(const SpanishSources& sources,
                                     LanguageDocument& document) {
  std::map<std::string, int> ids;
  auto add = [&](const std::string& text, const std::string& gloss) {
    // Ids follow insertion: "?" gets 10000, the first pronoun lemma 10001, and so on, so the order
    // of the loops below fixes every lemma id.
    const int id = kPlaceholderLemma + static_cast<int>(document.lemmas.size());
    if (!ids.emplace(text, id).second)
      throw SourceError("the lemma \"" + text + "\" is given twice");
    document.lemmas[id] = LemmaEntry{text, gloss};
  };
  add("?", "");
  for (const LemmaSource& lemma : sources.pronounLemmas) add(lemma.text, lemma.gloss);
  for (const VerbSource& verb : sources.verbs) add(verb.description.infinitive, verb.gloss);
  return ids;
}

/* verb/empezar/ar/e_ie/z_c/; an irregular verb only names the class irr. */
std::string verbQuizName(const VerbDescription& verb) {
  const std::string plain = withoutAccents(verb.infinitive);
  // The last two bytes of the infinitive, after withoutAccents, name the conjugation, so "empezar"
  // gives "ar".
  std::string name = "verb/" + plain + "/" + plain.substr(plain.size() - 2) + "/";
  // Classes are appended in verbClassNames() order, not in the set's order; once irr is among
  // them, every other class is skipped.
  for (const std::string& kind : verbClassNames()) {
    if (verb.classes.count(kind) == 0) continue;
    if (verb.classes.count("irr") > 0 && kind != "irr") continue;
    name += kind + "/";
  }
  return name;
}

/* The images before they get their ids, in the order of their first form. */
class ImageCollector {
public:
  void add(const std::string& form, int lemma, const std::string& tag,
           const std::string& quiz_name) {
    // Images are merged by form and lemma. The first occurrence fixes the image's position and
    // quiz name, and later ones only add tags not yet listed. Tags therefore keep the order in
    // which they first arrive, which for a verb is conjugate()'s paradigm order.
    const auto key = std::make_pair(form, lemma);
    auto found = m_index.find(key);
    if (found == m_index.end()) {
      found = m_index.emplace(key, m_images.size()).first;
      m_images.push_back(ImageEntry{form, lemma, {}, quiz_name});
    }
    std::vector<std::string>& tags = m_images[found->second].tags;
    bool known = false;
    for (const std::string& existing : tags) known = known || existing == tag;
    if (!known) tags.push_back(tag);
  }

  std::vector<ImageEntry>& images() { return m_images; }

private:
  std::vector<ImageEntry> m_images;
  std::map<std::pair<std::string, int>, size_t> m_index;
};

void addImages(const SpanishSources& sources, const std::map<std::string, int>& lemma_ids,
               LanguageDocument& document) {
  ImageCollector collector;
  for (const VerbSource& verb : sources.verbs) {
    const int lemma = lemma_ids.at(verb.description.infinitive);
    const std::string quiz_name = verbQuizName(verb.description);
    for (const ConjugatedForm& form : conjugate(verb.description)) {
      collector.add(form.form, lemma, form.tag, quiz_name);
    }
  }
  for (const PronounSource& pronoun : sources.pronouns) {
    const auto lemma = lemma_ids.find(pronoun.lemma);
    if (lemma == lemma_ids.end()) {
      throw SourceError("pronouns.tsv: \"" + pronoun.lemma +
                        "\" is not in pronoun_lemmas.tsv");
    }
    for (const std::string& tag : pronoun.tags) {
      collector.add(pronoun.form, lemma->second, tag, "pronoun/" + pronoun.group);
    }
  }

  /* The front page's subject pronouns keep their ids; the rest count up. */
  std::vector<ImageEntry>& images = collector.images();
  std::vector<int> ids(images.size(), 0);
  std::set<int> taken;
  // Each front-page entry pairs an id with a form that must belong to a subject pronoun's image;
  // if several images match, the loop keeps the last one. A second entry for the same image or the
  // same id is rejected.
  for (const auto& fixed : sources.frontPage) {
    int found = -1;
    for (size_t i = 0; i < images.size(); ++i) {
      if (images[i].form == fixed.second && images[i].quizName == "pronoun/subject")
        found = static_cast<int>(i);
    }
    if (found < 0)
      throw SourceError("front_page.tsv: no subject pronoun \"" + fixed.second + "\"");
    if (ids[found] != 0 || !taken.insert(fixed.first).second) {
      throw SourceError("front_page.tsv: \"" + fixed.second + "\" or its id is given twice");
    }
    ids[found] = fixed.first;
  }
  // The remaining images take the lowest ids not fixed, in collection order: with 1 and 2 fixed,
  // the first free image gets 3.
  int next = 1;
  for (size_t i = 0; i < images.size(); ++i) {
    if (ids[i] != 0) continue;
    while (taken.count(next) > 0) ++next;
    ids[i] = next++;
  }
  for (size_t i = 0; i < images.size(); ++i) {
    // An id above 9999 stops the build; document.images then holds the images ordered by id.
    if (ids[i] > 9999) throw SourceError("more images than ids below 10000");
    document.images[ids[i]] = std::move(images[i]);
  }
}

QuizNode quizNodeOf(const QuizNodeSource& source) {
  QuizNode node;
  node.description = source.description;
  node.anchor = source.anchor;
  node.type = source.isQuiz ? kExerciseContainer : kCategory;
  node.accumulatedDescription = source.accumulatedDescription;
  for (const QuizNodeSource& child : source.nodes) node.nodes.push_back(quizNodeOf(child));
  for (const ExerciseSource& exercise : source.exercises) {
    node.exercises.push_back(
        ExerciseEntry{exercise.description, exercise.pattern, exercise.expression});
  }
  return node;
}

}  // namespace

int countQuizzes(const std::vector<QuizNode>& nodes) {
  int count = 0;
  for (const QuizNode& node : nodes) {
    // Only exercise containers count as quizzes; a category adds the count of its child nodes,
    // recursively.
    count += node.type == kExerciseContainer ? 1 : countQuizzes(node.nodes);
  }
  return count;
}

int countLemmas(const LanguageDocument& document) {
  // The placeholder is subtracted only when it is present.
  return static_cast<int>(document.lemmas.size()) -
         (document.lemmas.count(kPlaceholderLemma) > 0 ? 1 : 0);
}

LanguageDocument buildSpanishDocument(const SpanishSources& sources) {
  LanguageDocument document;
  document.language = sources.dbname;
  // The tag structure adds only strings; addLemmas must run before addImages, whose lemma lookups
  // use the ids it returns.
  addTagStructure(sources, document);
  const std::map<std::string, int> lemma_ids = addLemmas(sources, document);
  addImages(sources, lemma_ids, document);
  for (const QuizNodeSource& node : sources.quizzes)
    document.quizzes.push_back(quizNodeOf(node));
  return document;
}
