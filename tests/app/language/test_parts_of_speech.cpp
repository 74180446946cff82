/*
 * The part-of-speech table: the first probe of the table that occurs
 * anywhere in the text decides, per language, and every failure names
 * the language.
 */
#include <gtest/gtest.h>

#include "parts_of_speech.h"
#include "tags_exception.h"

namespace {

struct PosCase {
  const char* language;
  const char* tags;
  const char* pos; /* the code, or the TagsException's text */
};

/* Every probe of every language at least once, then the cases where the
 * table's order, not the text's, decides. */
const PosCase kFound[] = {
    {"greek", ":VPAI3S:", "V"},
    {"greek", ":D-:", "D-"},
    {"greek", ":NPGSM:", "NP"},
    {"greek", ":APD-NSM:", "APD-"},
    {"greek", ":APR-NSM:", "APR-"},
    {"greek", ":APXNSM:", "APX"},
    {"greek", ":N-1ANSF:", "N-1.-"},
    {"greek", ":N-2-NSM:", "N-2.-"},
    {"greek", ":N-3DNSM:", "N-3.-"},
    {"greek", ":P-:", "P-"},
    {"greek", ":ACI-:", "ACI-"},
    {"greek", ":ACD-:", "ACD-"},
    {"greek", ":APINSM:", "API"},
    {"greek", ":APTNSM:", "APT"},
    {"greek", ":Ap:", "Ap"},
    {"greek", ":A>:", "A>"},
    {"hebrew", ":vqp3ms:", "v"},
    {"hebrew", ":ncmsa:", "n"},
    {"hebrew", ":afsa:", "a"},
    {"hebrew", ":pi:", "pi"},
    {"hebrew", ":pd:", "pd"},
    {"hebrew", ":c:", "c"},
    {"hebrew", ":o:", "o"},
    {"hebrew", ":pI:", "pI"},
    {"hebrew", ":Pp1cs:", "P"},
    {"spanish", ":VIP1S:", "V"},
    {"spanish", ":PS-1S-:", "PS-"},
    {"spanish", ":PPS1SSM:", "PPS"},
    {"spanish", ":PPA1SSM:", "PPA"},
    {"spanish", ":PO-1S-A:", "PO-"},
    {"italian", ":VIP1S:", "V"},
    {"italian", ":PS-:", "PS-"},
    {"italian", ":D-:", "D-"},
    {"italian", ":DP:", "DP"},
    {"italian", ":I-:", "I-"},
    {"italian", ":AO-:", "AO-"},
    {"italian", ":AE-:", "AE-"},
    {"italian", ":AA-:", "AA-"},
    {"italian", ":AI-:", "AI-"},
    {"italian", ":PPU:", "PPU"},
    {"italian", ":PPB:", "PPB"},
    {"italian", ":PRU:", "PRU"},
    {"italian", ":PRB:", "PRB"},
    {"italian", ":PD-:", "PD-"},
    {"latin", ":VPAI1S:", "V"},
    {"latin", ":PP:", "PP"},
    {"latin", ":PX:", "PX"},
    {"latin", ":PO:", "PO"},
    {"latin", ":PR:", "PR"},
    {"latin", ":PD:", "PD"},
    {"latin", ":PT:", "PT"},
    {"latin", ":PI:", "PI"},
    {"latin", ":A1:", "A"},
    {"latin", ":D:", "D"},
    {"latin", ":N2:", "N"},
    {"aramaic", ":vqp:", "v"},
    {"aramaic", ":PD:", "PD"},
    {"aramaic", ":PP:", "PP"},
    {"aramaic", ":NC:", "NC"},
    /* A whole tags text: the table's order decides, not the text's. */
    {"spanish", ":PS-1S-:VIP1S:", "V"},
    {"spanish", ":PO-3S-D:PPS3SSM:", "PPS"},
    {"latin", ":PI:PD:", "PD"},
    {"hebrew", ":pI:P:", "pI"},
    {"greek", ":N-2-NSM:VPAI3S:", "V"},
    /* A probe found inside a tag, not only at its start. */
    {"spanish", "xx:VIP1S", "V"},
};

const PosCase kRefused[] = {
    {"spanish", ":XYZ:", "Could not get pos from tags for Spanish"},
    {"spanish", "VIP1S", "Could not get pos from tags for Spanish"},
    {"spanish", "", "Could not get pos from tags for Spanish"},
    {"greek", ":vqp:", "Could not get pos from tags for Greek"},
    {"hebrew", ":V:", "Could not get pos from tags for Hebrew"},
    {"italian", ":PO-:", "Could not get pos from tags for Italian"},
    {"latin", ":X:", "Could not get pos from tags for Latin"},
    {"aramaic", ":V:", "Could not get pos from tags for Aramaic"},
    {"Spanish", ":VIP1S:", "Could not recognize language Spanish"},
    {"", ":VIP1S:", "Could not recognize language "},
    {"english", ":V:", "Could not recognize language english"},
};

TEST(PartsOfSpeech, TheFirstProbeOfTheTableDecides) {
  for (const PosCase& c : kFound) {
    EXPECT_EQ(getPosFromTags(c.language, c.tags), c.pos) << c.language << " " << c.tags;
  }
}

TEST(PartsOfSpeech, FailuresNameTheLanguage) {
  for (const PosCase& c : kRefused) {
    try {
      getPosFromTags(c.language, c.tags);
      ADD_FAILURE() << c.language << " " << c.tags << " found a part of speech";
    } catch (const TagsException& e) {
      EXPECT_EQ(e.text(), c.pos);
    }
  }
}

}  // namespace
