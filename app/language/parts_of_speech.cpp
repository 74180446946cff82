/*
 * The part-of-speech table of every language the program knows.
 */
#include "parts_of_speech.h"

#include "tags_exception.h"

namespace {

// One entry of a language's table: the text searched for in the tags, and the part-of-speech code
// returned when it is found.
struct PosProbe {
  const char* probe;
  const char* code;
};

// A language as callers name it, its probe list ending in a null probe, and the message raised
// when none of its probes occurs.
struct LanguagePosRules {
  const char* language;
  const PosProbe* probes;
  const char* notFound;
};

/* The probes of each language in the order they are tried.  A code is its
 * probe without the ":", except for the Greek nouns, whose declension
 * class is written with a '.' that stands for any character. */
const PosProbe kGreek[] = {{":V", "V"},       {":D-", "D-"},     {":NP", "NP"},
                           {":APD-", "APD-"}, {":APR-", "APR-"}, {":APX", "APX"},
                           {":N-1", "N-1.-"}, {":N-2", "N-2.-"}, {":N-3", "N-3.-"},
                           {":P-", "P-"},     {":ACI-", "ACI-"}, {":ACD-", "ACD-"},
                           {":API", "API"},   {":APT", "APT"},   {":Ap", "Ap"},
                           {":A>", "A>"},     {nullptr, nullptr}};

// Probes are case-sensitive, so ":pi" and ":pI" are different probes. ":P" is tried last, so a
// text holding both ":pI" and ":P" gets "pI".
const PosProbe kHebrew[] = {{":v", "v"},   {":n", "n"},       {":a", "a"}, {":pi", "pi"},
                            {":pd", "pd"}, {":c", "c"},       {":o", "o"}, {":pI", "pI"},
                            {":P", "P"},   {nullptr, nullptr}};

const PosProbe kSpanish[] = {{":V", "V"},     {":PS-", "PS-"}, {":PPS", "PPS"},
                             {":PPA", "PPA"}, {":PO-", "PO-"}, {nullptr, nullptr}};

const PosProbe kItalian[] = {
    {":V", "V"},     {":PS-", "PS-"}, {":D-", "D-"},   {":DP", "DP"},   {":I-", "I-"},
    {":AO-", "AO-"}, {":AE-", "AE-"}, {":AA-", "AA-"}, {":AI-", "AI-"}, {":PPU", "PPU"},
    {":PPB", "PPB"}, {":PRU", "PRU"}, {":PRB", "PRB"}, {":PD-", "PD-"}, {nullptr, nullptr}};

// The table's order decides: a Latin text ":A...:PP...:" answers "PP", because ":PP" is tried
// before ":A", whatever order the tags have in the text.
const PosProbe kLatin[] = {{":V", "V"},   {":PP", "PP"}, {":PX", "PX"}, {":PO", "PO"},
                           {":PR", "PR"}, {":PD", "PD"}, {":PT", "PT"}, {":PI", "PI"},
                           {":A", "A"},   {":D", "D"},   {":N", "N"},   {nullptr, nullptr}};

const PosProbe kAramaic[] = {
    {":v", "v"}, {":PD", "PD"}, {":PP", "PP"}, {":NC", "NC"}, {nullptr, nullptr}};

const LanguagePosRules kLanguages[] = {
    {"greek", kGreek, "Could not get pos from tags for Greek"},
    {"hebrew", kHebrew, "Could not get pos from tags for Hebrew"},
    {"spanish", kSpanish, "Could not get pos from tags for Spanish"},
    {"italian", kItalian, "Could not get pos from tags for Italian"},
    {"latin", kLatin, "Could not get pos from tags for Latin"},
    {"aramaic", kAramaic, "Could not get pos from tags for Aramaic"},
};

}  // namespace

std::string getPosFromTags(const std::string& language, const std::string& tags) {
  for (const LanguagePosRules& rules : kLanguages) {
    if (language != rules.language) continue;
    // The scan stops at the {nullptr, nullptr} entry, so every probe table must end with one.
    for (const PosProbe* p = rules.probes; p->probe != nullptr; ++p) {
      // This is a plain substring search, not a prefix test: ":V" also matches a ":V" in a later
      // tag of an image's whole tags text.
      if (tags.find(p->probe) != std::string::npos) return p->code;
    }
    // This is reached only for the language that matched, so an unknown probe never falls through
    // to another language's entry.
    throw TagsException(rules.notFound);
  }
  throw TagsException("Could not recognize language " + language);
}
