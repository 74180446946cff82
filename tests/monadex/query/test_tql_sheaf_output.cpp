/*
 * Checks the exact text that sheaves, matched objects and flat sheaves write in console, XML and
 * JSON form, including laid-out and compact variants. Writer bundles an output stream with an
 * OmfOutput that writes into it. Result builds one fixed nested sheaf, and the expected strings
 * are assembled from per-object pieces. Laid-out XML expectations are built with indented, and the
 * compact form is checked against the same string passed through withoutLayout. JSON is compared
 * exactly in compact form and as parsed values in pretty form, and a seeded random test confirms
 * that any ASCII feature value still yields valid JSON.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>

#include "monadex/foundation/omf_output.h"
#include "monadex/query/tql_sheaf.h"
#include "support_exception.h"
#include "support_sheaves.h"

namespace {

struct Writer {
  // stream is declared before out, so it is constructed first and already exists when out is given
  // its address.
  std::ostringstream stream;
  OmfOutput out;
  explicit Writer(eOutputKind kind) : out(kCSUTF8, &stream, kind, 3) {}
  std::string text() const { return stream.str(); }
};

/* The laid-out XML without its layout: the line breaks that the tags
 * make and the indentation go; the plain line break in front of every
 * feature element stays, since every kind writes it. */
std::string withoutLayout(const std::string& xml) {
  std::string compact;
  for (size_t i = 0; i < xml.size(); ++i) {
    // A line break is dropped together with the spaces after it, except that one break is kept in
    // front of <feature. For example, "\n   <monad_set>" becomes "<monad_set>", while "\n
    // <feature ..." becomes "\n<feature ...".
    if (xml[i] == '\n') {
      while (i + 1 < xml.size() && xml[i + 1] == ' ') {
        ++i;
      }
      // Here i + 1 is at most the size, and compare at a position equal to the size just sees
      // empty text, so a trailing line break needs no guard.
      if (xml.compare(i + 1, 9, "<feature ") == 0) {
        compact += '\n';
      }
    } else {
      compact += xml[i];
    }
  }
  return compact;
}

// The psp enumeration, with noun as 1 and verb as 2, is shared by a single-value feature and a
// list feature.
const FeatureSpec kPsp = {
    "psp", FEATURE_TYPE_ENUM | 0x10000, "psp", {{1, "noun"}, {2, "verb"}}};
const FeatureSpec kTags = {
    "tags", FEATURE_TYPE_LIST_OF_ENUM | 0x10000, "psp", {{1, "noun"}, {2, "verb"}}};

/*
 * The result of a query like [phrase FOCUS `p [word GET ...]] [gap] [gap]
 * over two straws: a phrase with an inner sheaf holding a word, a gap
 * marked for retrieval, a plain gap (never written), and a word of two
 * ranges whose values are empty or unnamed.
 */
struct Result {
  // Word features in slot order 0 to 4: surface, psp, lemma_ids, refs, tags.
  ObjectBlockBase* word = makeBlock("word", 10, kRetrieve,
                                    {{"surface", FEATURE_TYPE_STRING, "", {}},
                                     kPsp,
                                     {"lemma_ids", FEATURE_TYPE_LIST_OF_INTEGER, "", {}},
                                     {"refs", FEATURE_TYPE_LIST_OF_ID_D, "", {}},
                                     kTags});
  // The phrase block is retrieved as focus and carries the marks `p, which show up in every
  // written form.
  ObjectBlockBase* phrase = makeBlock("phrase", 20, kRetrieveFocus, {}, "`p");
  ObjectBlockBase* gap = makeGapBlock(kRetrieve);
  std::unique_ptr<Sheaf> sheaf;

  Result() {
    MatchedObject* word12 = new MatchedObject(12, monads({{2, 2}}), nullptr, word);
    // The quote in a"b checks escaping. The tags slot holds the integers 1 and 2, which are
    // written as enum names.
    word12->addOmfValue(0, new OmfValue(std::string("a\"b")));
    word12->addOmfValue(1, new OmfValue(kEVEnum, 2));
    word12->addOmfValue(2, integerListValue(kEVListOfInteger, {1, 2}));
    word12->addOmfValue(3, integerListValue(kEVListOfID_D, {7}));
    word12->addOmfValue(4, integerListValue(kEVListOfInteger, {1, 2}));
    // Two ranges, 8 and 10-11, give two mse entries. Every value is empty or, for psp, the number
    // 3, which has no constant, so each feature is written as empty text.
    MatchedObject* word13 = new MatchedObject(13, monads({{8, 8}, {10, 11}}), nullptr, word);
    word13->addOmfValue(0, new OmfValue(std::string()));
    word13->addOmfValue(1, new OmfValue(kEVEnum, 3));
    word13->addOmfValue(2, integerListValue(kEVListOfInteger, {}));
    // A list of id_d with no list behind it writes the same empty text as an empty list.
    word13->addOmfValue(3, new OmfValue(kEVListOfID_D, nullptr));
    word13->addOmfValue(4, integerListValue(kEVListOfInteger, {}));
    // The first straw holds phrase 3 with an inner sheaf containing word 12, a gap flagged for
    // retrieval on 5-6, and a plain gap on 7. The second straw holds word 13 alone.
    sheaf.reset(makeSheaf(
        {makeStraw(
             {new MatchedObject(3, monads({{1, 4}}), makeSheaf({makeStraw({word12})}), phrase),
              new MatchedObject(monads({{5, 6}}), gap, true, false, nullptr),
              new MatchedObject(monads({{7, 7}}), gap, false, false, nullptr)}),
         makeStraw({word13})}));
    // The three blocks are attached to the sheaf as its object block copies.
    sheaf->setObjectBlockCopies(blockCopies({word, phrase, gap}));
  }
};

/* The pieces of the console form of the result. */
const std::string kEmptySheafConsole = " //  <  > \n";
// The console text has an escaped quote, list values padded with spaces, and enum lists as names,
// followed by the word's own empty sheaf.
const std::string kWord12Console =
    "[ word 12 { 2 } false (surface=\"a\\\"b\",psp=\"verb\",lemma_ids=\" 1 2 \","
    "refs=\" 7 \",tags=\" noun verb \")" +
    kEmptySheafConsole + " ]\n";
const std::string kWord13Console =
    "[ word 13 { 8, 10-11 } false (surface=\"\",psp=\"\",lemma_ids=\"\",refs=\"\",tags=\"\")" +
    kEmptySheafConsole + " ]\n";
// In console form a gap has no id_d and no feature list.
const std::string kGapConsole = "[ pow_m { 5-6 } false " + kEmptySheafConsole + " ]\n";

// The quote becomes &quot;, and a list_of_enum element carries the enum name and writes names, not
// numbers.
const std::string kWord12XML =
    "\n<matched_object object_type_name=\"word\" focus=\"false\" id_d=\"12\">"
    "\n   <monad_set>"
    "\n      <mse first=\"2\" last=\"2\"/>"
    "\n   </monad_set>"
    "\n   <features>"
    "\n      <feature feature_name=\"surface\" type=\"string\">a&quot;b</feature>"
    "\n      <feature feature_name=\"psp\" type=\"enum\" enum_name=\"psp\">verb</feature>"
    "\n      <feature feature_name=\"lemma_ids\" type=\"list_of_integer\"> 1 2 </feature>"
    "\n      <feature feature_name=\"refs\" type=\"list_of_id_d\"> 7 </feature>"
    "\n      <feature feature_name=\"tags\" type=\"list_of_enum\" enum_name=\"psp\">"
    " noun verb </feature>"
    "\n   </features>"
    "\n   <sheaf>"
    "\n   </sheaf>"
    "\n</matched_object>";
const std::string kWord13XML =
    "\n<matched_object object_type_name=\"word\" focus=\"false\" id_d=\"13\">"
    "\n   <monad_set>"
    "\n      <mse first=\"8\" last=\"8\"/>"
    "\n      <mse first=\"10\" last=\"11\"/>"
    "\n   </monad_set>"
    "\n   <features>"
    "\n      <feature feature_name=\"surface\" type=\"string\"></feature>"
    "\n      <feature feature_name=\"psp\" type=\"enum\" enum_name=\"psp\"></feature>"
    "\n      <feature feature_name=\"lemma_ids\" type=\"list_of_integer\"></feature>"
    "\n      <feature feature_name=\"refs\" type=\"list_of_id_d\"></feature>"
    "\n      <feature feature_name=\"tags\" type=\"list_of_enum\" enum_name=\"psp\"></feature>"
    "\n   </features>"
    "\n   <sheaf>"
    "\n   </sheaf>"
    "\n</matched_object>";
// A gap element has id_d nil and no features element.
const std::string kGapXML =
    "\n<matched_object object_type_name=\"pow_m\" focus=\"false\" id_d=\"nil\">"
    "\n   <monad_set>"
    "\n      <mse first=\"5\" last=\"6\"/>"
    "\n   </monad_set>"
    "\n   <sheaf>"
    "\n   </sheaf>"
    "\n</matched_object>";
// Only the opening part of the phrase is given here. Its inner sheaf differs between the nested
// and flat results and is appended by each test.
const std::string kPhraseHead =
    "\n<matched_object object_type_name=\"phrase\" focus=\"true\" marks=\"`p\" id_d=\"3\">"
    "\n   <monad_set>"
    "\n      <mse first=\"1\" last=\"4\"/>"
    "\n   </monad_set>";

/* An XML piece written at indent level n. */
std::string indented(const std::string& xml, int level) {
  std::string text;
  // Each level adds three spaces after every line break, so nested calls add up. A piece at level
  // 1 inside one at level 2 sits nine spaces in.
  const std::string blanks(static_cast<size_t>(level) * 3, ' ');
  for (char c : xml) {
    text += c;
    if (c == '\n') {
      text += blanks;
    }
  }
  return text;
}

// In JSON, list values stay the same space-padded strings the other forms use.
const std::string kWord12JSON =
    "{\"object_type_name\":\"word\",\"focus\":false,\"id_d\":12,"
    "\"monad_set\":[{\"first\":2,\"last\":2}],\"features\":["
    "{\"feature_name\":\"surface\",\"feature_type\":\"string\",\"feature_value\":\"a\\\"b\"},"
    "{\"feature_name\":\"psp\",\"feature_type\":\"enum\",\"enum_name\":\"psp\","
    "\"feature_value\":\"verb\"},"
    "{\"feature_name\":\"lemma_ids\",\"feature_type\":\"list_of_integer\","
    "\"feature_value\":\" 1 2 \"},"
    "{\"feature_name\":\"refs\",\"feature_type\":\"list_of_id_d\",\"feature_value\":\" 7 \"},"
    "{\"feature_name\":\"tags\",\"feature_type\":\"list_of_enum\",\"enum_name\":\"psp\","
    "\"feature_value\":\" noun verb \"}]}";
const std::string kWord13JSON =
    "{\"object_type_name\":\"word\",\"focus\":false,\"id_d\":13,"
    "\"monad_set\":[{\"first\":8,\"last\":8},{\"first\":10,\"last\":11}],\"features\":["
    "{\"feature_name\":\"surface\",\"feature_type\":\"string\",\"feature_value\":\"\"},"
    "{\"feature_name\":\"psp\",\"feature_type\":\"enum\",\"enum_name\":\"psp\","
    "\"feature_value\":\"\"},"
    "{\"feature_name\":\"lemma_ids\",\"feature_type\":\"list_of_integer\","
    "\"feature_value\":\"\"},"
    "{\"feature_name\":\"refs\",\"feature_type\":\"list_of_id_d\",\"feature_value\":\"\"},"
    "{\"feature_name\":\"tags\",\"feature_type\":\"list_of_enum\",\"enum_name\":\"psp\","
    "\"feature_value\":\"\"}]}";
// A gap's id_d is null, and it has no features member.
const std::string kGapJSON = "{\"object_type_name\":\"pow_m\",\"focus\":false,\"id_d\":null,"
                             "\"monad_set\":[{\"first\":5,\"last\":6}]}";
// The head is left open after monad_set, so each test can close it with or without a sheaf.
const std::string kPhraseJSONHead =
    "{\"object_type_name\":\"phrase\",\"focus\":true,\"marks\":\"`p\",\"id_d\":3,"
    "\"monad_set\":[{\"first\":1,\"last\":4}]";

/* A writer's JSON member, wrapped into an object of its own. */
template <typename T>
std::string jsonMember(const T& written, eOutputKind kind) {
  Writer w(kind);
  // printJSON writes a member, a key with its value. Wrapping it in braces makes a document that
  // can be parsed or compared whole.
  w.out.startJSONObject();
  written.printJSON(&w.out);
  w.out.endJSONObject();
  return w.text();
}

}  // namespace

TEST(SheafOutput, FailedAndEmptyInEveryForm) {
  Sheaf failed(true);
  Sheaf empty(false);
  FlatSheaf failed_flat;
  // A flat sheaf starts out not failed, and setFail marks it.
  failed_flat.setFail(true);
  FlatSheaf empty_flat;
  // The rows are the failed sheaf, the empty sheaf, the failed flat sheaf and the empty flat
  // sheaf. A failed one writes nothing in XML or JSON, an empty sheaf writes an XML element but no
  // JSON, and an empty flat sheaf writes both.
  const struct {
    std::function<void(OmfOutput*)> print;
    const char* console;
    const char* xml;
    const char* json;
  } cases[] = {
      {[&](OmfOutput* o) { failed.printConsole(o); }, " // \n", "", ""},
      {[&](OmfOutput* o) { empty.printConsole(o); }, " //  <  > \n", "<sheaf></sheaf>", ""},
      {[&](OmfOutput* o) { failed_flat.printConsole(o); }, " // \n", "", ""},
      {[&](OmfOutput* o) { empty_flat.printConsole(o); }, " // <  >\n",
       "<flatsheaf></flatsheaf>", "\"flatsheaf\":{\"straws\":[]}"},
  };
  for (const auto& c : cases) {
    Writer console(kOKConsole);
    c.print(&console.out);
    EXPECT_EQ(console.text(), c.console);
  }
  const std::function<void(OmfOutput*)> xml[] = {
      [&](OmfOutput* o) { failed.printXML(o); }, [&](OmfOutput* o) { empty.printXML(o); },
      [&](OmfOutput* o) { failed_flat.printXML(o); },
      [&](OmfOutput* o) { empty_flat.printXML(o); }};
  const std::function<void(OmfOutput*)> json[] = {
      [&](OmfOutput* o) { failed.printJSON(o); }, [&](OmfOutput* o) { empty.printJSON(o); },
      [&](OmfOutput* o) { failed_flat.printJSON(o); },
      [&](OmfOutput* o) { empty_flat.printJSON(o); }};
  // Index i pairs each XML and JSON printer with the row in the same position, and 4 is the number
  // of rows.
  for (size_t i = 0; i < 4; ++i) {
    Writer x(kOKCompactXML);
    xml[i](&x.out);
    EXPECT_EQ(x.text(), cases[i].xml) << i;
    Writer j(kOKCompactJSON);
    json[i](&j.out);
    EXPECT_EQ(j.text(), cases[i].json) << i;
  }
}

TEST(SheafOutput, OneObjectWithoutFeatures) {
  std::unique_ptr<ObjectBlockBase> word(makeBlock("word", 10, kRetrieve));
  MatchedObject mo(12, monads({{5, 5}}), nullptr, word.get());
  Writer w(kOKConsole);
  mo.printConsole(&w.out, true);
  // With no features, the space between the focus flag and the sheaf stays empty, and the object's
  // own empty sheaf follows.
  EXPECT_EQ(w.text(), "[ word 12 { 5 } false  //  <  > \n ]\n");
}

TEST(SheafOutput, ConsoleForm) {
  Result result;
  Writer w(kOKConsole);
  result.sheaf->printConsole(&w.out);
  // The straws nest inside the phrase's inner sheaf, and the plain gap on 7 is not written at all.
  EXPECT_EQ(w.text(), " //  <  < [ phrase 3 { 1-4 } true `p  //  <  < " + kWord12Console +
                          " > \n > \n ]\n" + kGapConsole + " > \n < " + kWord13Console +
                          " > \n > \n");
}

TEST(SheafOutput, XMLForm) {
  Result result;
  const std::string expected =
      "\n<sheaf>" + indented("\n<straw>", 1) +
      indented(kPhraseHead +
                   indented("\n<sheaf>" + indented("\n<straw>", 1) + indented(kWord12XML, 2) +
                                indented("\n</straw>", 1) + "\n</sheaf>",
                            1) +
                   "\n</matched_object>",
               2) +
      indented(kGapXML, 2) + indented("\n</straw>", 1) + indented("\n<straw>", 1) +
      indented(kWord13XML, 2) + indented("\n</straw>", 1) + "\n</sheaf>";
  Writer laid(kOKXML);
  result.sheaf->printXML(&laid.out);
  EXPECT_EQ(laid.text(), expected);
  // Printing leaves the indent level where it began, so every opening step was matched by a
  // closing one.
  EXPECT_EQ(laid.out.indentLevel(), 0);

  Writer compact(kOKCompactXML);
  result.sheaf->printXML(&compact.out);
  // Compact XML is the laid-out text with its layout taken out.
  EXPECT_EQ(compact.text(), withoutLayout(expected));
}

TEST(SheafOutput, JSONForm) {
  Result result;
  const std::string expected =
      "{\"sheaf\":{\"straws\":[{\"matched_objects\":[" + kPhraseJSONHead +
      ",\"sheaf\":{\"straws\":[{\"matched_objects\":[" + kWord12JSON + "]}]}}," + kGapJSON +
      "]},{\"matched_objects\":[" + kWord13JSON + "]}]}}";
  EXPECT_EQ(jsonMember(*result.sheaf, kOKCompactJSON), expected);
  // Pretty JSON differs only in whitespace, so it is compared as parsed values.
  EXPECT_EQ(nlohmann::json::parse(jsonMember(*result.sheaf, kOKJSON)),
            nlohmann::json::parse(expected));
}

TEST(SheafOutput, FlatSheafForms) {
  Result result;
  // flattenSheaf takes the sheaf, so it is released from Result first.
  Sheaf* sheaf = result.sheaf.release();
  std::unique_ptr<FlatSheaf> flat(flattenSheaf({}, sheaf));

  Writer console(kOKConsole);
  flat->printConsole(&console.out);
  // Flat straws come out as gap, word, phrase. Word 12 leaves the phrase's inner sheaf for the
  // word straw, so the phrase is written with an empty sheaf, and the plain gap is again left out.
  EXPECT_EQ(console.text(), " // <  < " + kGapConsole + " > \n < " + kWord12Console +
                                kWord13Console + " > \n < [ phrase 3 { 1-4 } true `p " +
                                kEmptySheafConsole + " ]\n > \n >\n");

  const std::string phrase_xml = kPhraseHead + "\n   <sheaf>\n   </sheaf>\n</matched_object>";
  const std::string expected =
      "\n<flatsheaf>" + indented("\n<flatstraw object_type_name=\"pow_m\">", 1) +
      indented(kGapXML, 2) + indented("\n</flatstraw>", 1) +
      indented("\n<flatstraw object_type_name=\"word\">", 1) + indented(kWord12XML, 2) +
      indented(kWord13XML, 2) + indented("\n</flatstraw>", 1) +
      indented("\n<flatstraw object_type_name=\"phrase\">", 1) + indented(phrase_xml, 2) +
      indented("\n</flatstraw>", 1) + "\n</flatsheaf>";
  Writer laid(kOKXML);
  flat->printXML(&laid.out);
  EXPECT_EQ(laid.text(), expected);
  Writer compact(kOKCompactXML);
  flat->printXML(&compact.out);
  EXPECT_EQ(compact.text(), withoutLayout(expected));

  // In JSON the flattened phrase is closed right after its monad set, with no sheaf member.
  EXPECT_EQ(jsonMember(*flat, kOKCompactJSON),
            "{\"flatsheaf\":{\"straws\":["
            "{\"object_type_name\":\"pow_m\",\"matched_objects\":[" +
                kGapJSON +
                "]},"
                "{\"object_type_name\":\"word\",\"matched_objects\":[" +
                kWord12JSON + "," + kWord13JSON +
                "]},"
                "{\"object_type_name\":\"phrase\",\"matched_objects\":[" +
                kPhraseJSONHead + "}]}]}}");
}

TEST(SheafOutput, FeatureTypesTheWritersDoNotKnow) {
  std::unique_ptr<ObjectBlockBase> block(
      makeBlock("word", 10, kRetrieve, {{"odd_list", 9, "", {}}, {"odd", 6, "", {}}}));
  MatchedObject mo(1, monads({{1, 1}}), nullptr, block.get());
  mo.addOmfValue(0, new OmfValue(kEVInt, 1));
  mo.addOmfValue(1, new OmfValue(kEVInt, 1));
  Writer w(kOKConsole);
  EXPECT_EQ(thrownMessage("tql_sheaf", [&] { mo.printConsole(&w.out, true); }),
            "At this point, we only know how to do lists of integers and lists of id_ds.\n"
            "This is something else. The feature_type_id is:9");
  Writer x(kOKCompactXML);
  // The XML writer's message does not name the type.
  EXPECT_EQ(thrownMessage("tql_sheaf", [&] { mo.printXML(&x.out, true); }),
            "Unknown FEATURE_TYPE.");

  // With only type 6, the console writer fails with its message about integers and id_ds.
  std::unique_ptr<ObjectBlockBase> scalar(
      makeBlock("word", 10, kRetrieve, {{"odd", 6, "", {}}}));
  MatchedObject other(1, monads({{1, 1}}), nullptr, scalar.get());
  other.addOmfValue(0, new OmfValue(kEVInt, 1));
  EXPECT_EQ(thrownMessage("tql_sheaf", [&] { other.printConsole(&w.out, true); }),
            "At this point, we only know how to do integers and id_ds. This is something "
            "else.");
}

TEST(SheafOutput, DocumentTypeDeclarations) {
  Writer sheaf(kOKConsole);
  // printDTD is called on the class and writes fixed element and attribute declarations, indented
  // by two spaces.
  Sheaf::printDTD(&sheaf.out);
  EXPECT_EQ(sheaf.text(),
            "  <!ELEMENT sheaf (straw)* >\n"
            "  <!ELEMENT straw (matched_object)* >\n"
            "  <!ELEMENT matched_object (monad_set, (features)?, (sheaf)?) >\n"
            "  <!ELEMENT monad_set (mse)+ >\n"
            "  <!ELEMENT mse EMPTY>\n"
            "  <!ELEMENT features (feature)* >\n"
            "  <!ELEMENT feature (#PCDATA) >\n"
            "  <!ATTLIST sheaf >\n"
            "  <!ATTLIST straw >\n"
            "  <!ATTLIST matched_object \n"
            "            object_type_name CDATA #REQUIRED \n"
            "            focus (false | true) #REQUIRED\n"
            "            marks CDATA #IMPLIED\n"
            "            id_d CDATA \"nil\"\n"
            "  >\n"
            "  <!ATTLIST monad_set >\n"
            "  <!ATTLIST mse\n"
            "            first CDATA #REQUIRED\n"
            "            last  CDATA #REQUIRED\n"
            "  >\n"
            "  <!ATTLIST feature\n"
            "            feature_name CDATA #REQUIRED\n"
            "            type (string|integer|id_d|enum|list_of_integer|list_of_id_d|"
            "list_of_enum|set_of_monads) #REQUIRED\n"
            "            enum_name CDATA #IMPLIED \n"
            "  >\n");
  Writer flat(kOKConsole);
  FlatSheaf::printDTD(&flat.out);
  EXPECT_EQ(flat.text(), "  <!ELEMENT flatsheaf (flatstraw)* >\n"
                         "  <!ELEMENT flatstraw (matched_object)* >\n"
                         "  <!ATTLIST flatstraw\n"
                         "      object_type_name CDATA #REQUIRED >\n");
}

/* Whatever bytes a string feature or a mark holds (control characters
 * included), the JSON forms are valid JSON and carry the value itself. */
TEST(SheafOutput, JSONIsValidForAnyFeatureValue) {
  // A fixed seed makes every run see the same 300 values, so a failure repeats.
  std::mt19937 random(20240601);
  std::uniform_int_distribution<int> length(0, 40);
  // Bytes 0 to 0x7f include control characters, quotes and backslashes, which the JSON writer has
  // to escape for the text to parse.
  std::uniform_int_distribution<int> byte(0, 0x7f);
  for (int round = 0; round < 300; ++round) {
    std::string value;
    for (int i = length(random); i > 0; --i) {
      value += static_cast<char>(byte(random));
    }
    if (round % 3 == 0) {
      value += "\xc3\xa9\xe2\x82\xac";  // valid UTF-8 passes unchanged
    }
    // Each round's marks differ, `0, `1 and so on, so marks pass through the JSON writer too.
    ObjectBlockBase* word =
        makeBlock("word", 10, kRetrieve, {{"surface", FEATURE_TYPE_STRING, "", {}}},
                  ("`" + std::to_string(round)).c_str());
    MatchedObject* mo = new MatchedObject(1, monads({{1, 1}}), nullptr, word);
    mo->addOmfValue(0, new OmfValue(value));
    std::unique_ptr<Sheaf> sheaf(makeSheaf({makeStraw({mo})}));
    sheaf->setObjectBlockCopies(blockCopies({word}));
    for (eOutputKind kind : {kOKJSON, kOKCompactJSON}) {
      const std::string text = jsonMember(*sheaf, kind);
      // ASSERT stops the test at the first invalid text and prints it.
      ASSERT_TRUE(nlohmann::json::accept(text)) << text;
      const nlohmann::json parsed = nlohmann::json::parse(text);
      // Parsing the written value back must give exactly the bytes stored.
      EXPECT_EQ(
          parsed["sheaf"]["straws"][0]["matched_objects"][0]["features"][0]["feature_value"]
              .get<std::string>(),
          value);
    }
  }
}
