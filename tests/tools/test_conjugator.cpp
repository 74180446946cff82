/*
 * Tests the conjugator on the Spanish verb data. Every verb's description is conjugated once into
 * a map from infinitive to cell tag to forms, which the tests then search. One test looks up forms
 * listed by hand, one counts the forms in each cell of verbCellTags for every verb, one feeds
 * faulty descriptions and expects SourceError, and one checks that certain infinitives are absent.
 * The map is built on first use and shared by all the tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "conjugator.h"
#include "source_text.h"
#include "support_data.h"

namespace {

/* The forms of every verb of data/spanish/ by infinitive and cell. */
const std::map<std::string, std::map<std::string, std::vector<std::string>>>& paradigms() {
  // The lambda runs once, as a function-local static's initializer; a throw from conjugate escapes
  // the first call. Forms are appended in the order conjugate gives them, so a cell produced twice
  // holds two entries.
  static const auto all = [] {
    std::map<std::string, std::map<std::string, std::vector<std::string>>> result;
    for (const VerbSource& verb : spanishSources().verbs) {
      for (const ConjugatedForm& form : conjugate(verb.description)) {
        result[verb.description.infinitive][form.cell].push_back(form.form);
      }
    }
    return result;
  }();
  return all;
}

// One expected form of one verb in one cell, as plain strings matched against the map.
struct HardForm {
  const char* verb;
  const char* cell;
  const char* form;
};

/* Checked by hand against the grammar: accents, vosotros, strong
 * preterites, both imperfect subjunctives, the vosotros imperative and the
 * monosyllables that take no accent. */
const HardForm kHardForms[] = {
    {"ser", "IP2P", "sois"},
    {"ser", "II1P", "éramos"},
    {"ser", "IR3S", "fue"},
    {"ser", "IR2P", "fuisteis"},
    {"ser", "SP2P", "seáis"},
    {"ser", "SI1P", "fuéramos"},
    {"ser", "SI1P", "fuésemos"},
    {"ser", "M2S", "sé"},
    {"ser", "M2P", "sed"},
    {"ser", "G", "siendo"},
    {"ser", "P", "sido"},
    {"ir", "IP2P", "vais"},
    {"ir", "II1P", "íbamos"},
    {"ir", "IR1S", "fui"},
    {"ir", "IF1S", "iré"},
    {"ir", "SP1P", "vayamos"},
    {"ir", "M2S", "ve"},
    {"ir", "M1P", "vamos"},
    {"ir", "M2P", "id"},
    {"ir", "G", "yendo"},
    {"ir", "P", "ido"},
    {"haber", "IP3S", "ha"},
    {"haber", "IP1P", "hemos"},
    {"haber", "IP2P", "habéis"},
    {"haber", "IR3S", "hubo"},
    {"haber", "IF1S", "habré"},
    {"haber", "SP1S", "haya"},
    {"haber", "SI1P", "hubiéramos"},
    {"haber", "SI2P", "hubieseis"},
    {"haber", "P", "habido"},
    {"estar", "IP1S", "estoy"},
    {"estar", "IP2S", "estás"},
    {"estar", "IR1S", "estuve"},
    {"estar", "SP1S", "esté"},
    {"estar", "SP2P", "estéis"},
    {"estar", "M2S", "está"},
    {"estar", "M2P", "estad"},
    {"dar", "IP1S", "doy"},
    {"dar", "IP2P", "dais"},
    {"dar", "IR1S", "di"},
    {"dar", "IR3S", "dio"},
    {"dar", "IR2P", "disteis"},
    {"dar", "SP1S", "dé"},
    {"dar", "SP2S", "des"},
    {"dar", "SP2P", "deis"},
    {"dar", "SI1P", "diéramos"},
    {"dar", "M3S", "dé"},
    {"ver", "IP2P", "veis"},
    {"ver", "II1S", "veía"},
    {"ver", "IR1S", "vi"},
    {"ver", "IR3S", "vio"},
    {"ver", "SP1S", "vea"},
    {"ver", "M2P", "ved"},
    {"ver", "P", "visto"},
    {"saber", "IP1S", "sé"},
    {"saber", "IR1S", "supe"},
    {"saber", "IF1S", "sabré"},
    {"saber", "SP1P", "sepamos"},
    {"saber", "M2S", "sabe"},
    {"tener", "IP1S", "tengo"},
    {"tener", "IP2S", "tienes"},
    {"tener", "IR3S", "tuvo"},
    {"tener", "IF1P", "tendremos"},
    {"tener", "IC1S", "tendría"},
    {"tener", "SP1P", "tengamos"},
    {"tener", "SI2P", "tuvierais"},
    {"tener", "M2S", "ten"},
    {"hacer", "IR1S", "hice"},
    {"hacer", "IR3S", "hizo"},
    {"hacer", "IF1S", "haré"},
    {"hacer", "SP1S", "haga"},
    {"hacer", "M2S", "haz"},
    {"hacer", "P", "hecho"},
    {"poder", "IP1P", "podemos"},
    {"poder", "IP3P", "pueden"},
    {"poder", "IR1S", "pude"},
    {"poder", "IF1S", "podré"},
    {"poder", "SP1P", "podamos"},
    {"poder", "M2S", "puede"},
    {"poder", "G", "pudiendo"},
    {"decir", "IP2S", "dices"},
    {"decir", "IP1P", "decimos"},
    {"decir", "IR3P", "dijeron"},
    {"decir", "IF1S", "diré"},
    {"decir", "SI1S", "dijera"},
    {"decir", "M2S", "di"},
    {"decir", "G", "diciendo"},
    {"decir", "P", "dicho"},
    {"querer", "IR3S", "quiso"},
    {"querer", "IF1S", "querré"},
    {"querer", "SP1P", "queramos"},
    {"querer", "SP3P", "quieran"},
    {"venir", "IP2S", "vienes"},
    {"venir", "IR1S", "vine"},
    {"venir", "IR3S", "vino"},
    {"venir", "IF1S", "vendré"},
    {"venir", "M2S", "ven"},
    {"venir", "G", "viniendo"},
    {"poner", "IR1S", "puse"},
    {"poner", "IF1S", "pondré"},
    {"poner", "M2S", "pon"},
    {"poner", "P", "puesto"},
    {"salir", "IP1S", "salgo"},
    {"salir", "IR1S", "salí"},
    {"salir", "IF1S", "saldré"},
    {"salir", "M2S", "sal"},
    {"oír", "IP1S", "oigo"},
    {"oír", "IP2S", "oyes"},
    {"oír", "IP1P", "oímos"},
    {"oír", "IP2P", "oís"},
    {"oír", "IR2S", "oíste"},
    {"oír", "IR3S", "oyó"},
    {"oír", "IF1S", "oiré"},
    {"oír", "SI1S", "oyera"},
    {"oír", "M2S", "oye"},
    {"oír", "M2P", "oíd"},
    {"oír", "G", "oyendo"},
    {"oír", "P", "oído"},
    {"leer", "IR3S", "leyó"},
    {"leer", "IR1P", "leímos"},
    {"leer", "IR3P", "leyeron"},
    {"leer", "SI1P", "leyéramos"},
    {"leer", "G", "leyendo"},
    {"leer", "P", "leído"},
    {"caer", "IP1S", "caigo"},
    {"caer", "IR2S", "caíste"},
    {"caer", "IR3S", "cayó"},
    {"caer", "G", "cayendo"},
    {"caer", "P", "caído"},
    {"traer", "IP1S", "traigo"},
    {"traer", "IR3P", "trajeron"},
    {"traer", "G", "trayendo"},
    {"traer", "P", "traído"},
    {"producir", "IP1S", "produzco"},
    {"producir", "IR3P", "produjeron"},
    {"producir", "SP2P", "produzcáis"},
    {"mantener", "IF1S", "mantendré"},
    {"mantener", "M2S", "mantén"},
    {"suponer", "IR3S", "supuso"},
    {"suponer", "M2S", "supón"},
    {"suponer", "P", "supuesto"},
    {"seguir", "IP1S", "sigo"},
    {"seguir", "IR3S", "siguió"},
    {"seguir", "SP1P", "sigamos"},
    {"seguir", "M2P", "seguid"},
    {"seguir", "G", "siguiendo"},
    {"sentir", "IP3P", "sienten"},
    {"sentir", "IR3P", "sintieron"},
    {"sentir", "SP1P", "sintamos"},
    {"sentir", "G", "sintiendo"},
    {"pedir", "IP1S", "pido"},
    {"pedir", "IR3S", "pidió"},
    {"pedir", "SP2P", "pidáis"},
    {"pedir", "M2S", "pide"},
    {"morir", "IP1P", "morimos"},
    {"morir", "IR3S", "murió"},
    {"morir", "SP1P", "muramos"},
    {"morir", "P", "muerto"},
    {"volver", "IP1S", "vuelvo"},
    {"volver", "SP2P", "volváis"},
    {"volver", "P", "vuelto"},
    {"jugar", "IP1S", "juego"},
    {"jugar", "IR1S", "jugué"},
    {"jugar", "SP3S", "juegue"},
    {"jugar", "SP1P", "juguemos"},
    {"empezar", "IP3P", "empiezan"},
    {"empezar", "IR1S", "empecé"},
    {"empezar", "SP3S", "empiece"},
    {"empezar", "SP1P", "empecemos"},
    {"averiguar", "IP1S", "averiguo"},
    {"averiguar", "IR1S", "averigüé"},
    {"averiguar", "SP1S", "averigüe"},
    {"buscar", "IR1S", "busqué"},
    {"buscar", "SP2P", "busquéis"},
    {"llegar", "IR1S", "llegué"},
    {"llegar", "M3P", "lleguen"},
    {"dirigir", "IP1S", "dirijo"},
    {"dirigir", "SP1P", "dirijamos"},
    {"conocer", "IP1S", "conozco"},
    {"conocer", "SP3P", "conozcan"},
    {"convertir", "IR3S", "convirtió"},
    {"convertir", "SP1P", "convirtamos"},
    {"abrir", "P", "abierto"},
    {"escribir", "P", "escrito"},
    {"descubrir", "P", "descubierto"},
    {"crear", "IR1S", "creé"},
    {"crear", "SP1P", "creemos"},
    {"hablar", "IP2P", "habláis"},
    {"hablar", "II1P", "hablábamos"},
    {"hablar", "IR1P", "hablamos"},
    {"hablar", "SI1P", "habláramos"},
    {"hablar", "SI1P", "hablásemos"},
    {"hablar", "M3S", "hable"},
    {"hablar", "M2P", "hablad"},
    {"comprender", "IR3S", "comprendió"},
    {"comprender", "M2P", "comprended"},
    {"vivir", "IP2P", "vivís"},
    {"vivir", "IR2S", "viviste"},
    {"vivir", "M2P", "vivid"},
};

// The verb and its cell must each exist, or ASSERT ends the test at the first miss; the form then
// need only be among the cell's forms. That is why ser SI1P is listed twice, once for fuéramos and
// once for fuésemos. On failure all the cell's forms are printed, joined by spaces.
TEST(Conjugator, HardFormsAsCheckedByHand) {
  for (const HardForm& hard : kHardForms) {
    SCOPED_TRACE(std::string(hard.verb) + " " + hard.cell);
    ASSERT_EQ(paradigms().count(hard.verb), 1u);
    const auto& cells = paradigms().at(hard.verb);
    ASSERT_EQ(cells.count(hard.cell), 1u);
    const std::vector<std::string>& forms = cells.at(hard.cell);
    EXPECT_NE(std::find(forms.begin(), forms.end(), hard.form), forms.end())
        << "got " << joinWith(forms, " ");
  }
}

/* Every verb fills every cell once (the imperfect subjunctive twice, -ra
 * and -se), except haber, which has no imperative. */
TEST(Conjugator, EveryCellOnceButHaberImperative) {
  // Exactly 100 verbs are expected.
  ASSERT_EQ(paradigms().size(), 100u);
  for (const auto& verb : paradigms()) {
    SCOPED_TRACE(verb.first);
    for (const auto& cell : verbCellTags()) {
      // A tag starting with M counts as imperative and one starting with SI expects two forms; a
      // cell that is absent reads as 0. For example, haber M2S expects 0, hablar SI1P expects 2,
      // and hablar IP1S expects 1. Cells not in verbCellTags are not checked.
      const bool imperative = cell.first[0] == 'M';
      const size_t expected = verb.first == "haber" && imperative   ? 0
                              : cell.first.compare(0, 2, "SI") == 0 ? 2
                                                                    : 1;
      const auto found = verb.second.find(cell.first);
      EXPECT_EQ(found == verb.second.end() ? 0 : found->second.size(), expected) << cell.first;
    }
  }
}

TEST(Conjugator, RefusesWhatItCannotConjugate) {
  struct Case {
    const char* infinitive;
    std::set<std::string> classes;
    std::map<std::string, std::string> irregular;
  };
  // Each case is built into a VerbDescription from an infinitive, a class set and a map of given
  // forms, and conjugating it must throw SourceError.
  const Case cases[] = {
      {"hablar", {"x_y"}, {}},                 /* unknown class */
      {"cantar", {"o_ue"}, {}},                /* no o to change */
      {"hablor", {}, {}},                      /* no infinitive */
      {"volver", {"o_ue", "part"}, {}},        /* class part without participle */
      {"volver", {"o_ue"}, {{"P", "vuelto"}}}, /* participle without class part */
      {"hablar", {}, {{"SI1S", "hablara"}}},   /* made from the preterite, not given */
      {"hablar", {}, {{"imperative", "no"}}},
      {"hablar", {"e_ie", "o_ue"}, {}},        /* two stem changes */
      {"estar", {"irr"}, {{"IP1S", "estoy"}}}, /* a subjunctive that cannot come from estoy */
  };
  for (const Case& c : cases) {
    // The trace names only the infinitive, and hablar and volver repeat, so a failing case is
    // found by its infinitive and then by its comment.
    SCOPED_TRACE(c.infinitive);
    EXPECT_THROW(conjugate(VerbDescription{c.infinitive, c.classes, c.irregular}),
                 SourceError);
  }
}

/* The verbs spelled two ways today have no place in the data. */
TEST(Conjugator, NoVerbOfTwoSpellings) {
  // The count must be 0: none of these infinitives may appear in the conjugated data.
  for (const char* verb : {"reír", "huir", "guiar", "freír", "fiar", "liar", "criar"}) {
    EXPECT_EQ(paradigms().count(verb), 0u) << verb;
  }
}

}  // namespace
