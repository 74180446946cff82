/*
 * Reading data/spanish/: one reader per source file.
 */
#include "spanish_sources.h"

#include <map>

#include "source_text.h"

namespace {

// database.tsv holds key and value rows, and only the keys dbname and editionname are accepted. A
// later row with the same key overwrites the earlier value.
void readDatabase(const std::string& folder, SpanishSources& sources) {
  for (const SourceRow& row : readRows(folder + "/database.tsv")) {
    if (row.field(0) == "dbname") {
      sources.dbname = row.field(1);
    } else if (row.field(0) == "editionname") {
      sources.editionname = row.field(1);
    } else {
      row.fail("unknown key \"" + row.field(0) + "\"");
    }
  }
  // The check runs after all rows, so the two keys may come in either order. An absent key and one
  // given with an empty value are both refused.
  if (sources.dbname.empty() || sources.editionname.empty()) {
    throw SourceError(folder + "/database.tsv: dbname and editionname are both needed");
  }
}

void readVerbs(const std::string& folder, SpanishSources& sources) {
  // Maps each infinitive to its index in sources.verbs, so that the irregular.tsv rows, read
  // second, can find their verb.
  std::map<std::string, size_t> by_infinitive;
  for (const SourceRow& row : readRows(folder + "/verbs.tsv")) {
    VerbSource verb;
    verb.rank = row.number(0);
    verb.description.infinitive = row.field(1);
    verb.gloss = row.field(2);
    // A classes field of "-" names no class, so a verb without classes writes "-". Mixed with
    // other names, the "-" is simply dropped.
    for (const std::string& name : splitWords(row.field(3))) {
      if (name != "-") verb.description.classes.insert(name);
    }
    // Ranks must run 1, 2, 3 in file order, so a verb sits at index rank minus one. For example,
    // the third row must carry rank 3 because two verbs already precede it.
    if (verb.rank != static_cast<int>(sources.verbs.size()) + 1)
      row.fail("ranks must count up from 1");
    // The index recorded is sources.verbs.size() before the push_back below, which is the position
    // this verb is about to take.
    if (!by_infinitive.emplace(verb.description.infinitive, sources.verbs.size()).second) {
      row.fail("the verb is listed twice");
    }
    sources.verbs.push_back(verb);
  }
  // Each row gives an infinitive, a key and a value. The same key given twice for one verb is
  // refused, while different verbs may share keys.
  for (const SourceRow& row : readRows(folder + "/irregular.tsv")) {
    const auto found = by_infinitive.find(row.field(0));
    if (found == by_infinitive.end()) row.fail("not a verb of verbs.tsv");
    auto& irregular = sources.verbs[found->second].description.irregular;
    if (!irregular.emplace(row.field(1), row.field(2)).second) row.fail("given twice");
  }
}

// Pronouns keep file order and may carry several space-separated tags, but need at least one.
// Lemma rows are taken as they stand, with no check against pronouns.tsv.
void readPronouns(const std::string& folder, SpanishSources& sources) {
  for (const SourceRow& row : readRows(folder + "/pronouns.tsv")) {
    PronounSource pronoun;
    pronoun.form = row.field(0);
    pronoun.lemma = row.field(1);
    pronoun.group = row.field(2);
    pronoun.tags = splitWords(row.field(3));
    if (pronoun.tags.empty()) row.fail("a pronoun needs a tag");
    sources.pronouns.push_back(pronoun);
  }
  for (const SourceRow& row : readRows(folder + "/pronoun_lemmas.tsv")) {
    sources.pronounLemmas.push_back(LemmaSource{row.field(0), row.field(1)});
  }
}

// One file mixes three line kinds: "pos" lines (code, name, feature list), "feature" lines that
// open a feature, and "code" lines that add a code and its name to a feature opened earlier.
void readTagStructure(const std::string& folder, SpanishSources& sources) {
  for (const SourceRow& row : readRows(folder + "/tag_structure.tsv")) {
    const std::string& kind = row.field(0);
    if (kind == "pos") {
      sources.partsOfSpeech.push_back(
          PartOfSpeechSource{row.field(1), row.field(2), splitWords(row.field(3))});
    } else if (kind == "feature") {
      sources.features.push_back(FeatureSource{row.field(1), row.field(2), {}});
    } else if (kind == "code") {
      // The loop keeps the last match, so if a feature name is repeated, its codes go to the
      // latest line of that name. A code line may only follow its feature's line.
      FeatureSource* feature = nullptr;
      for (FeatureSource& candidate : sources.features) {
        if (candidate.name == row.field(1)) feature = &candidate;
      }
      if (feature == nullptr) row.fail("no feature \"" + row.field(1) + "\" above this line");
      // Codes keep file order within their feature.
      feature->codes.emplace_back(row.field(2), row.field(3));
    } else {
      row.fail("unknown line kind \"" + kind + "\"");
    }
  }
}

/* One line of quizzes.txt: its keyword and its " | "-separated fields. */
struct QuizLine {
  // Points into the QuizTreeReader's m_rows so errors can name file and line, so a QuizLine must
  // not outlive those rows.
  const SourceRow* row;
  std::string keyword;
  std::vector<std::string> fields;
};

// A quizzes.txt line arrives as one field. The keyword is the text before the first blank and the
// rest is split at " | ". For example, "quiz a | B | C" gives keyword "quiz" and fields a, B, C,
// while a line without a blank is all keyword with no fields.
QuizLine quizLine(const SourceRow& row) {
  if (row.fields.size() != 1) row.fail("fields are separated by \" | \", not by tabs");
  const std::string& text = row.fields[0];
  const size_t blank = text.find(' ');
  QuizLine line{&row, text.substr(0, blank), {}};
  if (blank != std::string::npos) line.fields = splitAt(text.substr(blank + 1), " | ");
  return line;
}

ExerciseSource exerciseOf(const QuizLine& line) {
  if (line.fields.size() != 3)
    line.row->fail("an exercise has a title, a pattern and quiz names");
  // Fields map in order to description, pattern and expression.
  return ExerciseSource{line.fields[0], line.fields[1], line.fields[2]};
}

/* A set's exercise for one quiz: "@" stands for the quiz's X. */
std::string withX(const std::string& text, const std::string& value) {
  // Splitting at "@" and joining with value replaces every "@". For example, "ser-@" with "pres"
  // becomes "ser-pres", and text without "@" comes back unchanged.
  return joinWith(splitAt(text, "@"), value);
}

// A cursor m_next walks the rows. Each read consumes its own line and every deeper-indented line
// below it, leaving m_next on the next line at the same level or shallower.
class QuizTreeReader {
public:
  explicit QuizTreeReader(const std::string& path) : m_rows(readRows(path)) {}

  std::vector<QuizNodeSource> read() {
    std::vector<QuizNodeSource> top;
    while (m_next < m_rows.size()) {
      const SourceRow& row = m_rows[m_next];
      if (row.indent != 0) row.fail("unexpected indentation");
      const QuizLine line = quizLine(row);
      // A set line yields no node: its exercises are only remembered in m_sets for later quizzes.
      if (line.keyword == "set") {
        readSet(line);
      } else {
        top.push_back(readNode(line, 0));
      }
    }
    return top;
  }

private:
  // True when the next row lies exactly one level deeper. A row at indent or shallower ends the
  // children, and any other depth is refused. For example, at indent 2, a row at 4 is a child, one
  // at 2 a sibling, and one at 6 an error.
  bool childFollows(int indent) const {
    if (m_next >= m_rows.size() || m_rows[m_next].indent <= indent) return false;
    if (m_rows[m_next].indent != indent + 2)
      m_rows[m_next].fail("indent by two blanks a level");
    return true;
  }

  void readSet(const QuizLine& line) {
    if (line.fields.size() != 1) line.row->fail("a set has a name");
    // operator[] creates the set on first use, so a second set line of the same name appends to
    // the existing exercises rather than replacing them.
    std::vector<ExerciseSource>& set = m_sets[line.fields[0]];
    ++m_next;
    while (childFollows(0)) {
      const QuizLine item = quizLine(m_rows[m_next++]);
      if (item.keyword != "exercise") item.row->fail("a set holds exercises");
      set.push_back(exerciseOf(item));
    }
  }

  QuizNodeSource readNode(const QuizLine& line, int indent) {
    // The cursor must be on this line's row; stepping past it first lets childFollows look at the
    // row below.
    ++m_next;
    QuizNodeSource node;
    node.isQuiz = line.keyword == "quiz";
    if (!node.isQuiz && line.keyword != "group") line.row->fail("expected group or quiz");
    const size_t count = line.fields.size();
    // A group takes exactly three fields. A quiz takes three, or five when it also draws a set's
    // exercises with X filled in.
    if (count != 3 && !(node.isQuiz && count == 5)) {
      line.row->fail("expected ANCHOR | TITLE | LONG TITLE, and for a quiz perhaps | SET | X");
    }
    node.anchor = line.fields[0];
    node.description = line.fields[1];
    node.accumulatedDescription = line.fields[2];
    // The set must be defined above. Its exercises come first, with "@" replaced in pattern and
    // expression but not in the title, and the quiz's own exercise lines follow.
    if (count == 5) {
      const auto set = m_sets.find(line.fields[3]);
      if (set == m_sets.end())
        line.row->fail("no set \"" + line.fields[3] + "\" above this line");
      for (const ExerciseSource& exercise : set->second) {
        node.exercises.push_back(ExerciseSource{exercise.description,
                                                withX(exercise.pattern, line.fields[4]),
                                                withX(exercise.expression, line.fields[4])});
      }
    }
    while (childFollows(indent)) {
      const QuizLine child = quizLine(m_rows[m_next]);
      // A quiz's children may only be exercises and a group's only nodes, since readNode refuses
      // other keywords. For an exercise the cursor moves here; for a node it moves inside
      // readNode.
      if (node.isQuiz) {
        if (child.keyword != "exercise") child.row->fail("a quiz holds exercises");
        node.exercises.push_back(exerciseOf(child));
        ++m_next;
      } else {
        node.nodes.push_back(readNode(child, indent + 2));
      }
    }
    return node;
  }

  std::vector<SourceRow> m_rows;
  size_t m_next = 0;
  std::map<std::string, std::vector<ExerciseSource>> m_sets;
};

void readFrontPage(const std::string& folder, SpanishSources& sources) {
  for (const SourceRow& row : readRows(folder + "/front_page.tsv")) {
    // Each row is a number and a form, kept in file order.
    sources.frontPage.emplace_back(row.number(0), row.field(1));
  }
}

void readPictures(const std::string& folder, SpanishSources& sources) {
  for (const SourceRow& row : readRows(folder + "/pictures.tsv"))
    sources.pictures.push_back(row.field(0));
}

}  // namespace

// Each reader fills its own members from its own files, in this order, so database.tsv mistakes
// are reported before anything else is read.
SpanishSources loadSpanishSources(const std::string& folder) {
  SpanishSources sources;
  readDatabase(folder, sources);
  readVerbs(folder, sources);
  readPronouns(folder, sources);
  readTagStructure(folder, sources);
  sources.quizzes = QuizTreeReader(folder + "/quizzes.txt").read();
  readFrontPage(folder, sources);
  readPictures(folder, sources);
  return sources;
}
