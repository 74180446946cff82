/*
 * Our Spanish conjugator: every form of a verb's paradigm, from its
 * infinitive, its verb classes and the irregular forms listed for it.
 *
 * The grammar lives in tables here (the endings of the three conjugations,
 * where a stem vowel changes, the spelling changes before e and before a and
 * o); what is peculiar to one verb lives in the data sources: its classes
 * (data/spanish/verbs.tsv) and its irregular forms and stems
 * (data/spanish/irregular.tsv).  The language-data generator and the tests
 * call conjugate(); nothing else does.
 *
 * Cells, in paradigm order: indicative present, imperfect, preterite, future
 * and conditional; subjunctive present and imperfect (the -ra forms, then the
 * -se forms); the affirmative imperative of tú, usted, nosotros, vosotros and
 * ustedes; infinitive, gerund and past participle (masculine singular).
 * Persons run 1S 2S 3S 1P 2P 3P; usted and ustedes are third persons.
 */
#ifndef CONJUGATOR_H
#define CONJUGATOR_H

#include <map>
#include <set>
#include <string>
#include <vector>

/* A verb as the sources describe it. */
struct VerbDescription {
  std::string infinitive;
  /* Rule classes: e_ie o_ue e_i u_ue (stem vowel changes), c_qu g_gu z_c
   * gu_gue g_j gu_g c_zc i_y (spelling changes); label classes: irr
   * (irregular), part (irregular participle). */
  std::set<std::string> classes;
  /* Irregular forms by cell code ("IP1S", "IR3S", "SP2P", "M2S", "G", "P"),
   * and the irregular stems "pret" (strong preterite: tuv-), "fut" (future and
   * conditional: tendr-) and "sp" (present subjunctive: sep-); the key
   * "imperative" with the value "none" leaves the imperative out. */
  std::map<std::string, std::string> irregular;
};

struct ConjugatedForm {
  std::string cell; /* "IP1S", "SI1S", "M2S", "N" */
  std::string tag;  /* the tag of the cell: "VIP1S", "VSI1S", "VM-2S", "VN---" */
  std::string form; /* UTF-8 */
};

/* The classes a verb may carry, in the order quiz names list them. */
const std::vector<std::string>& verbClassNames();

/* Every cell code and its tag, in paradigm order. */
const std::vector<std::pair<std::string, std::string>>& verbCellTags();

/* The forms of the verb in paradigm order, two per imperfect subjunctive
 * cell (all -ra forms come before the -se forms).  A verb the tables cannot
 * conjugate as described (unknown class or key, a stem without the vowel its
 * class changes, a participle class without its participle) raises
 * SourceError. */
std::vector<ConjugatedForm> conjugate(const VerbDescription& verb);

#endif
