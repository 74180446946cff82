/*
 * The conjugation tables and the rules that join a stem to an ending.
 *
 * Work is done on code points, so that an accented vowel is one character.
 * A form is made in three steps: the stem (the infinitive without -ar, -er
 * or -ir, perhaps with its vowel changed), the ending from the tables, and
 * the spelling rule of the verb's classes at the seam between the two.
 * Irregular forms from the sources replace the form of their cell; the
 * imperfect subjunctive, the imperative and the present subjunctive are
 * built from other cells, so an irregular preterite or first person carries
 * over to them as it does in the language.
 */
#include "conjugator.h"

#include <algorithm>

#include "source_text.h"

namespace {

enum eConjugation { kAr = 0, kEr = 1, kIr = 2 };

const char* const kPersons[6] = {"1S", "2S", "3S", "1P", "2P", "3P"};

/* Persons whose stem carries the stress in the present: 1S 2S 3S 3P. */
bool isStressed(int person) { return person <= 2 || person == 5; }

typedef const char32_t* Endings[6];

const Endings kPresent[3] = {{U"o", U"as", U"a", U"amos", U"áis", U"an"},
                             {U"o", U"es", U"e", U"emos", U"éis", U"en"},
                             {U"o", U"es", U"e", U"imos", U"ís", U"en"}};
const Endings kImperfect[3] = {{U"aba", U"abas", U"aba", U"ábamos", U"abais", U"aban"},
                               {U"ía", U"ías", U"ía", U"íamos", U"íais", U"ían"},
                               {U"ía", U"ías", U"ía", U"íamos", U"íais", U"ían"}};
const Endings kPreterite[3] = {{U"é", U"aste", U"ó", U"amos", U"asteis", U"aron"},
                               {U"í", U"iste", U"ió", U"imos", U"isteis", U"ieron"},
                               {U"í", U"iste", U"ió", U"imos", U"isteis", U"ieron"}};
/* The strong preterites (tuve, hice, dije) stress the stem. */
const Endings kStrongPreterite = {U"e", U"iste", U"o", U"imos", U"isteis", U"ieron"};
const Endings kFuture = {U"é", U"ás", U"á", U"emos", U"éis", U"án"};
const Endings kConditional = {U"ía", U"ías", U"ía", U"íamos", U"íais", U"ían"};
const Endings kPresentSubjunctive[3] = {{U"e", U"es", U"e", U"emos", U"éis", U"en"},
                                        {U"a", U"as", U"a", U"amos", U"áis", U"an"},
                                        {U"a", U"as", U"a", U"amos", U"áis", U"an"}};
/* Added to the third person plural preterite without its -ron. */
const Endings kSubjunctiveRa = {U"ra", U"ras", U"ra", U"ramos", U"rais", U"ran"};
const Endings kSubjunctiveSe = {U"se", U"ses", U"se", U"semos", U"seis", U"sen"};

const std::vector<std::string> kClassNames = {"irr",  "part", "e_ie", "o_ue", "e_i",
                                              "u_ue", "c_qu", "g_gu", "z_c",  "gu_gue",
                                              "g_j",  "gu_g", "c_zc", "i_y"};

bool isFrontVowel(char32_t c) { return c == U'e' || c == U'é'; }
bool isBackVowel(char32_t c) { return c == U'a' || c == U'á' || c == U'o' || c == U'ó'; }
bool isVowel(char32_t c) {
  return std::u32string(U"aeiouáéíóú").find(c) != std::u32string::npos;
}

bool endsWith(const std::u32string& text, const std::u32string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

char32_t withAcute(char32_t vowel) {
  switch (vowel) {
    case U'a':
      return U'á';
    case U'e':
      return U'é';
    case U'i':
      return U'í';
    case U'o':
      return U'ó';
    case U'u':
      return U'ú';
    default:
      return vowel;
  }
}

class Conjugator {
public:
  explicit Conjugator(const VerbDescription& verb);
  std::vector<ConjugatedForm> forms();

private:
  bool has(const char* name) const { return m_verb.classes.count(name) > 0; }
  [[noreturn]] void fail(const std::string& message) const {
    throw SourceError(m_verb.infinitive + ": " + message);
  }
  const std::u32string* irregular(const std::string& key) const;
  void checkDescription() const;
  void chooseStemChange();

  std::u32string changeStemVowel(bool raised) const;
  std::u32string stressedStem() const;
  std::u32string unstressedStem(bool raisedHere) const;
  std::u32string join(std::u32string base, std::u32string ending) const;

  void add(const std::string& cell, const std::u32string& computed);
  const std::u32string& formOf(const std::string& cell) const;

  void present();
  void imperfect();
  void preterite();
  void futureAndConditional();
  void presentSubjunctive();
  void imperfectSubjunctive();
  void imperative();
  void nonFinite();

  const VerbDescription& m_verb;
  std::map<std::string, std::u32string> m_irregular;
  std::u32string m_infinitive;
  std::u32string m_stem;
  eConjugation m_conjugation = kAr;
  char32_t m_stemVowel = 0;   /* the vowel that changes, or 0 */
  std::u32string m_diphthong; /* what it becomes under stress */
  char32_t m_raisedVowel = 0; /* what it becomes in -ir verbs before a stressed a or ie/ió */
  std::vector<ConjugatedForm> m_forms;
  std::map<std::string, std::u32string> m_byCell; /* the first form of every cell */
};

Conjugator::Conjugator(const VerbDescription& verb) : m_verb(verb) {
  for (const auto& entry : verb.irregular)
    m_irregular[entry.first] = toCodePoints(entry.second);
  checkDescription();
  m_infinitive = toCodePoints(verb.infinitive);
  const std::u32string plain = toCodePoints(withoutAccents(verb.infinitive));
  if (endsWith(plain, U"ar")) {
    m_conjugation = kAr;
  } else if (endsWith(plain, U"er")) {
    m_conjugation = kEr;
  } else if (endsWith(plain, U"ir")) {
    m_conjugation = kIr;
  } else {
    fail("not an infinitive");
  }
  m_stem = m_infinitive.substr(0, m_infinitive.size() - 2);
  chooseStemChange();
}

/* Known classes and keys only; what the tables derive cannot be given. */
void Conjugator::checkDescription() const {
  for (const std::string& name : m_verb.classes) {
    if (std::find(kClassNames.begin(), kClassNames.end(), name) == kClassNames.end()) {
      fail("unknown verb class \"" + name + "\"");
    }
  }
  if (has("part") != (m_irregular.count("P") > 0) && !has("irr")) {
    fail("the class part and an irregular participle go together");
  }
  static const std::set<std::string> stems = {"pret", "fut", "sp", "imperative"};
  for (const auto& entry : m_irregular) {
    bool known = stems.count(entry.first) > 0;
    for (const auto& cell : verbCellTags()) known = known || cell.first == entry.first;
    if (!known || entry.first.compare(0, 2, "SI") == 0 || entry.first == "N") {
      fail("no irregular form can be given for \"" + entry.first + "\"");
    }
  }
  const std::u32string* imperative = irregular("imperative");
  if (imperative != nullptr && *imperative != U"none") fail("imperative can only be \"none\"");
}

void Conjugator::chooseStemChange() {
  int changes = 0;
  if (has("e_ie")) {
    m_stemVowel = U'e';
    m_diphthong = U"ie";
    m_raisedVowel = U'i';
    ++changes;
  }
  if (has("o_ue")) {
    m_stemVowel = U'o';
    m_diphthong = U"ue";
    m_raisedVowel = U'u';
    ++changes;
  }
  if (has("e_i")) {
    m_stemVowel = U'e';
    m_diphthong = U"i";
    m_raisedVowel = U'i';
    ++changes;
  }
  if (has("u_ue")) {
    m_stemVowel = U'u';
    m_diphthong = U"ue";
    ++changes;
  }
  if (changes > 1) fail("more than one stem vowel change");
  if (m_conjugation != kIr) m_raisedVowel = 0;
  if (m_stemVowel != 0 && m_stem.find_last_of(m_stemVowel) == std::u32string::npos) {
    fail("the stem has no vowel for its stem change");
  }
}

const std::u32string* Conjugator::irregular(const std::string& key) const {
  const auto found = m_irregular.find(key);
  return found == m_irregular.end() ? nullptr : &found->second;
}

/* The stem with its last changing vowel turned into the diphthong (stressed)
 * or the raised vowel. */
std::u32string Conjugator::changeStemVowel(bool raised) const {
  std::u32string stem = m_stem;
  const size_t at = stem.find_last_of(m_stemVowel);
  stem.replace(at, 1, raised ? std::u32string(1, m_raisedVowel) : m_diphthong);
  return stem;
}

std::u32string Conjugator::stressedStem() const {
  return m_stemVowel == 0 ? m_stem : changeStemVowel(false);
}

/* The stem of a form whose stress lies on the ending: unchanged, or, where
 * raisedHere says so, with the raised vowel of an -ir verb of a stem class
 * (sintió, pidiendo, durmamos). */
std::u32string Conjugator::unstressedStem(bool raisedHere) const {
  return raisedHere && m_raisedVowel != 0 ? changeStemVowel(true) : m_stem;
}

/* Stem and ending, with the spelling changes of the verb's classes: the
 * sound of the stem's last consonant is kept before the ending's vowel
 * (busqué, llegué, empecé, averigüé, dirijo, sigo, conozco), and an i
 * between vowels becomes y or takes the stress mark (leyó, leíste). */
std::u32string Conjugator::join(std::u32string base, std::u32string ending) const {
  const char32_t first = ending.empty() ? 0 : ending[0];
  if (isFrontVowel(first)) {
    if (has("c_qu") && endsWith(base, U"c")) {
      base.replace(base.size() - 1, 1, U"qu");
    } else if (has("gu_gue") && endsWith(base, U"gu")) {
      base.replace(base.size() - 1, 1, U"ü");
    } else if (has("g_gu") && endsWith(base, U"g")) {
      base += U'u';
    } else if (has("z_c") && endsWith(base, U"z")) {
      base.back() = U'c';
    }
  } else if (isBackVowel(first)) {
    if (has("g_j") && endsWith(base, U"g")) {
      base.back() = U'j';
    } else if (has("gu_g") && endsWith(base, U"gu")) {
      base.pop_back();
    } else if (has("c_zc") && endsWith(base, U"c")) {
      base.replace(base.size() - 1, 1, U"zc");
    }
  }
  if (has("i_y") && !base.empty() && first == U'i') {
    const char32_t last = base.back();
    if (last == U'a' || last == U'e' || last == U'o') {
      ending[0] = ending.size() > 1 && isVowel(ending[1]) ? U'y' : U'í';
    }
  }
  return base + ending;
}

/* Files the form of a cell: the irregular form from the sources when there
 * is one, else the computed one. */
void Conjugator::add(const std::string& cell, const std::u32string& computed) {
  const std::u32string* given = irregular(cell);
  const std::u32string& form = given != nullptr ? *given : computed;
  if (form.empty()) fail("no form for " + cell);
  std::string tag;
  for (const auto& entry : verbCellTags()) {
    if (entry.first == cell) tag = entry.second;
  }
  m_forms.push_back(ConjugatedForm{cell, tag, toUtf8(form)});
  m_byCell.emplace(cell, form);
}

const std::u32string& Conjugator::formOf(const std::string& cell) const {
  return m_byCell.at(cell);
}

void Conjugator::present() {
  for (int p = 0; p < 6; ++p) {
    const std::u32string stem = isStressed(p) ? stressedStem() : m_stem;
    add(std::string("IP") + kPersons[p], join(stem, kPresent[m_conjugation][p]));
  }
}

void Conjugator::imperfect() {
  for (int p = 0; p < 6; ++p) {
    add(std::string("II") + kPersons[p], join(m_stem, kImperfect[m_conjugation][p]));
  }
}

void Conjugator::preterite() {
  const std::u32string* strong = irregular("pret");
  for (int p = 0; p < 6; ++p) {
    std::u32string form;
    if (strong != nullptr) {
      /* dijeron, trajeron: no i after the j */
      const bool after_j = p == 5 && endsWith(*strong, U"j");
      form =
          *strong + (after_j ? std::u32string(U"eron") : std::u32string(kStrongPreterite[p]));
    } else {
      const bool raised = p == 2 || p == 5;
      form = join(unstressedStem(raised), kPreterite[m_conjugation][p]);
    }
    add(std::string("IR") + kPersons[p], form);
  }
}

void Conjugator::futureAndConditional() {
  const std::u32string* given = irregular("fut");
  /* oír: oiré, without the infinitive's stress mark */
  const std::u32string stem =
      given != nullptr ? *given : toCodePoints(withoutAccents(m_verb.infinitive));
  for (int p = 0; p < 6; ++p) add(std::string("IF") + kPersons[p], stem + kFuture[p]);
  for (int p = 0; p < 6; ++p) add(std::string("IC") + kPersons[p], stem + kConditional[p]);
}

/* From the first person of the present (tengo: tenga, tengamos) when that is
 * irregular, else from the stem with the present's stem change, raised in
 * the first and second person plural of -ir verbs (sintamos, pidamos). */
void Conjugator::presentSubjunctive() {
  const Endings& endings = kPresentSubjunctive[m_conjugation];
  const std::u32string* stem = irregular("sp");
  std::u32string from_first_person;
  const std::u32string* first_person = irregular("IP1S");
  if (stem == nullptr && first_person != nullptr && endsWith(*first_person, U"o")) {
    from_first_person = first_person->substr(0, first_person->size() - 1);
    stem = &from_first_person;
  }
  for (int p = 0; p < 6; ++p) {
    const std::string cell = std::string("SP") + kPersons[p];
    std::u32string form;
    if (stem != nullptr) {
      form = *stem + endings[p];
    } else if (first_person != nullptr) {
      if (irregular(cell) == nullptr) fail("the present subjunctive needs a stem (\"sp\")");
    } else {
      form = join(isStressed(p) ? stressedStem() : unstressedStem(true), endings[p]);
    }
    add(cell, form);
  }
}

/* From the third person plural of the preterite: hablaron, hablara,
 * habláramos; fueron, fuera, fuéramos. */
void Conjugator::imperfectSubjunctive() {
  const std::u32string& plural = formOf("IR3P");
  if (!endsWith(plural, U"ron")) fail("the preterite plural does not end in -ron");
  const std::u32string base = plural.substr(0, plural.size() - 3);
  std::u32string stressed = base;
  const size_t vowel = stressed.find_last_of(U"aeiou");
  if (vowel == std::u32string::npos) fail("no vowel before -ron");
  stressed[vowel] = withAcute(stressed[vowel]);
  for (const Endings* endings : {&kSubjunctiveRa, &kSubjunctiveSe}) {
    for (int p = 0; p < 6; ++p) {
      add(std::string("SI") + kPersons[p], (p == 3 ? stressed : base) + (*endings)[p]);
    }
  }
}

/* tú from the present (habla), usted, nosotros and ustedes from the
 * present subjunctive, vosotros from the infinitive (hablad, id, oíd). */
void Conjugator::imperative() {
  if (irregular("imperative") != nullptr) return;
  add("M2S", formOf("IP3S"));
  add("M3S", formOf("SP3S"));
  add("M1P", formOf("SP1P"));
  add("M2P", m_infinitive.substr(0, m_infinitive.size() - 1) + U"d");
  add("M3P", formOf("SP3P"));
}

void Conjugator::nonFinite() {
  add("N", m_infinitive);
  if (m_conjugation == kAr) {
    add("G", m_stem + U"ando");
    add("P", m_stem + U"ado");
  } else {
    add("G", join(unstressedStem(true), U"iendo"));
    add("P", join(m_stem, U"ido"));
  }
}

std::vector<ConjugatedForm> Conjugator::forms() {
  present();
  imperfect();
  preterite();
  futureAndConditional();
  presentSubjunctive();
  imperfectSubjunctive();
  imperative();
  nonFinite();
  return m_forms;
}

}  // namespace

const std::vector<std::string>& verbClassNames() { return kClassNames; }

const std::vector<std::pair<std::string, std::string>>& verbCellTags() {
  static const std::vector<std::pair<std::string, std::string>> cells = [] {
    std::vector<std::pair<std::string, std::string>> list;
    const char* const tenses[] = {"IP", "II", "IR", "IF", "IC", "SP", "SI"};
    for (const char* tense : tenses) {
      for (const char* person : kPersons) {
        list.emplace_back(std::string(tense) + person, std::string("V") + tense + person);
      }
    }
    for (const char* person : {"2S", "3S", "1P", "2P", "3P"}) {
      list.emplace_back(std::string("M") + person, std::string("VM-") + person);
    }
    list.emplace_back("N", "VN---");
    list.emplace_back("G", "VG---");
    list.emplace_back("P", "VP---");
    return list;
  }();
  return cells;
}

std::vector<ConjugatedForm> conjugate(const VerbDescription& verb) {
  return Conjugator(verb).forms();
}
