/*
 * The result forms of sheaves and flat sheaves: console text, XML with its
 * document type declarations, and JSON.
 *
 * Every form writes the same matched objects: gaps marked retrieve or
 * focus, and objects of blocks that are not NORETRIEVE.  A matched object
 * shows its inner sheaf where the writer asks for inner sheaves and that
 * sheaf has a straw; otherwise it shows the empty sheaf.
 */
#include "monadex/query/tql_sheaf.h"

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/omf_output.h"
#include "monadex/foundation/omf_value.h"
#include "monadex/foundation/string_func.h"
#include "monadex/foundation/string_list.h"
#include "monadex/query/tql_feature.h"
#include "monadex/query/tql_query.h"

const char SOURCE[] = "tql_sheaf";

/* The inner sheaf to write, or the empty sheaf in its place. */
static const Sheaf& sheafToWrite(const MatchedObject& mo, bool print_sheaf) {
  // When print_sheaf is false, or the inner sheaf has no straw, the shared empty sheaf is written
  // in its place. That sheaf still prints its empty form in console and XML but writes nothing in
  // JSON.
  return print_sheaf && !mo.sheafIsEmpty() ? *mo.getSheaf() : theEmptySheaf();
}

/* Calls print for each matched object of the iterator that results show. */
template <typename Iterator, typename Print>
static void forEachWritten(Iterator mos, Print print) {
  // Matched objects that results do not show are skipped, so a straw can be written with no
  // children.
  while (mos.hasNext()) {
    const MatchedObject* mo = mos.next();
    if (mo->isWritten()) {
      print(*mo);
    }
  }
}

static bool isGap(const MatchedObject& mo) {
  // These are the two gap kinds. They have no id_d to show, so the writers put the gap type name
  // or nil in its place.
  return mo.getKind() == kMOGapRetrieve || mo.getKind() == kMOGapFocus;
}

/* The names of a list of enumeration constants, blank-delimited. */
static std::string enumListText(const IntegerList* list, const Feature& feature) {
  // A missing list gives an empty string. Otherwise each value becomes its enumeration constant
  // name, and the names are joined by single blanks.
  StringList names;
  if (list) {
    for (int32_t value : list->values()) {
      names.addValueBack(feature.getEnumConstName(value));
    }
  }
  return names.getDelimitedString(" ");
}

static std::string integerListText(const IntegerList* list) {
  return list ? list->getDelimitedString(" ") : std::string();
}

static const OmfValue& valueOrThrow(const OmfValue* value) {
  // A feature index without a value throws instead of being dereferenced.
  if (value == nullptr) {
    throw MonadexException("MatchedObject::getFeatureAsString: index out of range");
  }
  return *value;
}

/* The value as the console form shows it. */
std::string MatchedObject::consoleValue(int32_t index) const {
  const Feature& feature = *m_pObjectBlock->getFeatureRetrievalFeature(index);
  const OmfValue& value = valueOrThrow(valueAt(index));
  const FEATURE_TYPE type = feature.getRetrievedType();
  // Only the base type selects the form. Strings, ASCII and sets of monads are escaped, numbers
  // are written as they are, and enumerations appear by constant name.
  switch (type & FEATURE_TYPE_BASE_MASK) {
    case FEATURE_TYPE_STRING:
    case FEATURE_TYPE_ASCII:
    case FEATURE_TYPE_SET_OF_MONADS:
      return escapeString(value.toString());
    case FEATURE_TYPE_INTEGER:
    case FEATURE_TYPE_ID_D:
      return value.toString();
    case FEATURE_TYPE_ENUM:
      return feature.getEnumConstName(value.getEnum());
    case FEATURE_TYPE_LIST_OF_INTEGER:
    case FEATURE_TYPE_LIST_OF_ID_D:
      return integerListText(value.getIntegerList());
    case FEATURE_TYPE_LIST_OF_ENUM:
      return enumListText(value.getIntegerList(), feature);
    default:
      // The message differs for list types and for scalar types.
      if ((type & FEATURE_TYPE_BASE_MASK) >= FEATURE_TYPE_LIST_OF_INTEGER) {
        MONADEX_THROW(MonadexException, SOURCE,
                      "At this point, we only know how to do lists of integers and "
                      "lists of id_ds.\nThis is something else. The feature_type_id is:" +
                          long2string(type));
      }
      MONADEX_THROW(MonadexException, SOURCE,
                    "At this point, we only know how to do integers and id_ds. This is "
                    "something else.");
  }
}

/* The value as the XML and JSON forms show it, and its type word. */
std::string MatchedObject::featureValueText(int32_t index, const char*& type_word) const {
  // type_word is set on every path that returns, and it is one of the eight values the DTD allows
  // for a feature's type attribute. Values are not escaped here, unlike in the console form.
  const Feature& feature = *m_pObjectBlock->getFeatureRetrievalFeature(index);
  const OmfValue& value = valueOrThrow(valueAt(index));
  switch (feature.getRetrievedType() & FEATURE_TYPE_BASE_MASK) {
    case FEATURE_TYPE_INTEGER:
      type_word = "integer";
      return value.toString();
    case FEATURE_TYPE_ID_D:
      type_word = "id_d";
      return value.toString();
    case FEATURE_TYPE_STRING:
    case FEATURE_TYPE_ASCII:
      type_word = "string";
      return value.toString();
    case FEATURE_TYPE_SET_OF_MONADS:
      type_word = "set_of_monads";
      return value.toString();
    case FEATURE_TYPE_ENUM:
      type_word = "enum";
      return feature.getEnumConstName(value.getEnum());
    case FEATURE_TYPE_LIST_OF_INTEGER:
      type_word = "list_of_integer";
      return integerListText(value.getIntegerList());
    case FEATURE_TYPE_LIST_OF_ID_D:
      type_word = "list_of_id_d";
      return integerListText(value.getIntegerList());
    case FEATURE_TYPE_LIST_OF_ENUM:
      type_word = "list_of_enum";
      return enumListText(value.getIntegerList(), feature);
    default:
      MONADEX_THROW(MonadexException, SOURCE, "Unknown FEATURE_TYPE.");
  }
}

/*
 * Console form
 */

void MatchedObject::printConsole(OmfOutput* out, bool print_sheaf) const {
  // An object with id_d 7 on monads 3 to 5, in focus, starts as '[ <type name> 7 { 3-5 } true '. A
  // single monad 4 gives '{ 4 }'.
  std::string text = "[ ";
  if (isGap(*this)) {
    text += kPowMObjectTypeName;
  } else {
    text += getObjectTypeName() + " " + long2string(getID_D());
  }
  // A set with more than one range is written whole by its own toString.
  if (hasOnlyOneRange()) {
    text += " { " + long2string(getFirst());
    if (getFirst() != getLast()) {
      text += "-" + long2string(getLast());
    }
    text += " } ";
  } else {
    text += m_word2.pSOM->toString();
  }
  text += getFocus() ? "true " : "false ";
  const std::string marks = getMarks();
  if (!marks.empty()) {
    text += marks + " ";
  }
  // Features are listed only for objects whose block retrieves some. Gaps and matched objects
  // without a block list none.
  const int32_t features =
      m_pObjectBlock ? m_pObjectBlock->getNoOfFeatureRetrievalFeatures() : 0;
  if (isObject() && features > 0) {
    text += "(";
    for (int32_t i = 0; i < features; ++i) {
      if (i > 0) {
        text += ",";
      }
      text += m_pObjectBlock->getFeatureRetrievalFeature(i)->getHumanReadableFeatureName() +
              "=\"" + consoleValue(i) + "\"";
    }
    text += ")";
  }
  out->out(text);
  // The inner sheaf always follows, so a matched object without one shows the empty sheaf's ' //
  // <  > '.
  sheafToWrite(*this, print_sheaf).printConsole(out);
  out->out(" ]\n");
}

void Sheaf::printConsole(OmfOutput* out) const {
  // A failed sheaf prints only its marker, and an empty one prints empty angle brackets.
  if (isFail()) {
    out->out(" // \n");
    return;
  }
  if (m_plist->isEmpty()) {
    out->out(" //  <  > \n");
    return;
  }
  out->out(" // ");
  out->out(" < ");
  SheafConstIterator straws = constIterator();
  while (straws.hasNext()) {
    out->out(" < ");
    forEachWritten(straws.next()->constIterator(),
                   [&](const MatchedObject& mo) { mo.printConsole(out, true); });
    out->out(" > \n");
  }
  out->out(" > \n");
}

// Flat straws are written without inner sheaves. An empty flat sheaf still prints its brackets.
void FlatSheaf::printConsole(OmfOutput* out) const {
  if (isFail()) {
    out->out(" // \n");
    return;
  }
  out->out(" // < ");
  FlatSheafConstIterator straws = constIterator();
  while (straws.hasNext()) {
    out->out(" < ");
    forEachWritten(straws.next()->constIterator(),
                   [&](const MatchedObject& mo) { mo.printConsole(out, false); });
    out->out(" > \n");
  }
  out->out(" >\n");
}

/*
 * XML form
 */

void MatchedObject::printXML(OmfOutput* out, bool print_sheaf) const {
  // Attributes go out in the order name, focus, marks, id_d. marks is left out when empty.
  XMLAttributeList attributes;
  std::string value = getObjectTypeName();
  attributes.append(XMLAttribute("object_type_name", value));
  value = bool2TrueFalse(getFocus());
  attributes.append(XMLAttribute("focus", value));
  value = getMarks();
  if (!value.empty()) {
    attributes.append(XMLAttribute("marks", value));
  }
  // Gaps get nil, the DTD's default for id_d.
  value = isGap(*this) ? "nil" : id_d2string(getID_D());
  attributes.append(XMLAttribute("id_d", value));
  out->startTagAttrs("matched_object", attributes, true);

  // The monad set is always written, since the DTD's content model requires it first.
  getMonads().printXML(out);

  // The features element appears only when the object has values. Each feature goes on its own
  // line with its type word, and enum_name is added only when the feature names one.
  if (hasValues()) {
    out->startTag("features", true);
    const int32_t features = m_pObjectBlock->getNoOfFeatureRetrievalFeatures();
    for (int32_t i = 0; i < features; ++i) {
      const Feature& feature = *m_pObjectBlock->getFeatureRetrievalFeature(i);
      const char* type_word = "";
      const std::string text = featureValueText(i, type_word);
      XMLAttributeList feature_attributes;
      value = feature.getHumanReadableFeatureName();
      feature_attributes.append(XMLAttribute("feature_name", value));
      value = type_word;
      feature_attributes.append(XMLAttribute("type", value));
      value = feature.getEnumName();
      if (!value.empty()) {
        feature_attributes.append(XMLAttribute("enum_name", value));
      }
      out->newline();
      out->startTagAttrs("feature", feature_attributes, false);
      out->outCharData(text);
      out->endTag("feature", false);
    }
    out->endTag("features", true);
  }

  // The empty sheaf still writes an empty sheaf element here, which the DTD allows.
  sheafToWrite(*this, print_sheaf).printXML(out);
  out->endTag("matched_object", true);
}

void Sheaf::printXML(OmfOutput* out) const {
  // A failed sheaf writes nothing, not even an empty element.
  if (isFail()) {
    return;
  }
  out->startTag("sheaf", true);
  SheafConstIterator straws = constIterator();
  while (straws.hasNext()) {
    out->startTag("straw", true);
    forEachWritten(straws.next()->constIterator(),
                   [&](const MatchedObject& mo) { mo.printXML(out, true); });
    out->endTag("straw", true);
  }
  out->endTag("sheaf", true);
}

void FlatSheaf::printXML(OmfOutput* out) const {
  if (isFail()) {
    return;
  }
  // Each flat straw carries its object type name as an attribute, and its matched objects are
  // written without inner sheaves.
  out->startTag("flatsheaf", true);
  FlatSheafConstIterator straws = constIterator();
  while (straws.hasNext()) {
    const FlatStraw* straw = straws.next();
    XMLAttributeList attributes;
    std::string name = straw->getObjectTypeName();
    attributes.append(XMLAttribute("object_type_name", name));
    out->startTagAttrs("flatstraw", attributes, true);
    forEachWritten(straw->constIterator(),
                   [&](const MatchedObject& mo) { mo.printXML(out, false); });
    out->endTag("flatstraw", true);
  }
  out->endTag("flatsheaf", true);
}

/* The declarations describe what the writers write, so that a result
 * document is valid: the feature attributes type and enum_name, values of
 * sets of monads, an empty features element (a fetched object without
 * features to retrieve) and marks of any text. */
void Sheaf::printDTD(OmfOutput* out) {
  // The lines are written one per line in this order. The feature type list has to stay in step
  // with the type words of featureValueText.
  static const char* const kLines[] = {
      "  <!ELEMENT sheaf (straw)* >",
      "  <!ELEMENT straw (matched_object)* >",
      "  <!ELEMENT matched_object (monad_set, (features)?, (sheaf)?) >",
      "  <!ELEMENT monad_set (mse)+ >",
      "  <!ELEMENT mse EMPTY>",
      "  <!ELEMENT features (feature)* >",
      "  <!ELEMENT feature (#PCDATA) >",
      "  <!ATTLIST sheaf >",
      "  <!ATTLIST straw >",
      "  <!ATTLIST matched_object ",
      "            object_type_name CDATA #REQUIRED ",
      "            focus (false | true) #REQUIRED",
      "            marks CDATA #IMPLIED",
      "            id_d CDATA \"nil\"",
      "  >",
      "  <!ATTLIST monad_set >",
      "  <!ATTLIST mse",
      "            first CDATA #REQUIRED",
      "            last  CDATA #REQUIRED",
      "  >",
      "  <!ATTLIST feature",
      "            feature_name CDATA #REQUIRED",
      ("            type (string|integer|id_d|enum|list_of_integer|list_of_id_d|"
       "list_of_enum|set_of_monads) #REQUIRED"),
      "            enum_name CDATA #IMPLIED ",
      "  >",
  };
  for (const char* line : kLines) {
    out->out(line);
    out->newline();
  }
}

void FlatSheaf::printDTD(OmfOutput* out) {
  // These lines declare only the flat containers. matched_object and what it holds are declared in
  // Sheaf::printDTD.
  static const char* const kLines[] = {
      "  <!ELEMENT flatsheaf (flatstraw)* >",
      "  <!ELEMENT flatstraw (matched_object)* >",
      "  <!ATTLIST flatstraw",
      "      object_type_name CDATA #REQUIRED >",
  };
  for (const char* line : kLines) {
    out->out(line);
    out->newline();
  }
}

/*
 * JSON form
 */

void MatchedObject::printJSON(OmfOutput* out, bool print_sheaf) const {
  // Keys go out in the same order as the XML attributes. marks is left out when empty, and id_d is
  // null for gaps.
  out->startJSONObject();
  out->jsonLabel("object_type_name");
  out->jsonOutString(getObjectTypeName());
  out->jsonLabel("focus");
  out->jsonOutBool(getFocus());
  const std::string marks = getMarks();
  if (!marks.empty()) {
    out->jsonLabel("marks");
    out->jsonOutString(marks);
  }
  out->jsonLabel("id_d");
  if (isGap(*this)) {
    out->jsonOutNull();
  } else {
    out->jsonOutID_D(getID_D());
  }
  out->jsonLabel("monad_set");
  getMonads().printJSON(out);

  // Every feature value is written as a JSON string, numbers included, with its type word under
  // feature_type.
  if (hasValues()) {
    out->jsonLabel("features");
    out->startJSONList();
    const int32_t features = m_pObjectBlock->getNoOfFeatureRetrievalFeatures();
    for (int32_t i = 0; i < features; ++i) {
      const Feature& feature = *m_pObjectBlock->getFeatureRetrievalFeature(i);
      const char* type_word = "";
      const std::string text = featureValueText(i, type_word);
      out->startJSONObject();
      out->jsonLabel("feature_name");
      out->jsonOutString(feature.getHumanReadableFeatureName());
      out->jsonLabel("feature_type");
      out->jsonOutString(type_word);
      if (!feature.getEnumName().empty()) {
        out->jsonLabel("enum_name");
        out->jsonOutString(feature.getEnumName());
      }
      out->jsonLabel("feature_value");
      out->jsonOutString(text);
      out->endJSONObject();
    }
    out->endJSONList();
  }

  // The empty sheaf writes nothing in JSON, so an object without an inner sheaf has no sheaf key.
  sheafToWrite(*this, print_sheaf).printJSON(out);
  out->endJSONObject();
}

void Sheaf::printJSON(OmfOutput* out) const {
  // Unlike the console and XML forms, an empty sheaf writes nothing here, not even its label.
  if (isFail() || m_plist->isEmpty()) {
    return;
  }
  out->jsonLabel("sheaf");
  out->startJSONObject();
  out->jsonLabel("straws");
  out->startJSONList();
  SheafConstIterator straws = constIterator();
  while (straws.hasNext()) {
    out->startJSONObject();
    out->jsonLabel("matched_objects");
    out->startJSONList();
    forEachWritten(straws.next()->constIterator(),
                   [&](const MatchedObject& mo) { mo.printJSON(out, true); });
    out->endJSONList();
    out->endJSONObject();
  }
  out->endJSONList();
  out->endJSONObject();
}

void FlatSheaf::printJSON(OmfOutput* out) const {
  // A flat sheaf with no straws still writes its label and an empty straws list.
  if (isFail()) {
    return;
  }
  out->jsonLabel("flatsheaf");
  out->startJSONObject();
  out->jsonLabel("straws");
  out->startJSONList();
  FlatSheafConstIterator straws = constIterator();
  while (straws.hasNext()) {
    const FlatStraw* straw = straws.next();
    out->startJSONObject();
    out->jsonLabel("object_type_name");
    out->jsonOutString(straw->getObjectTypeName());
    out->jsonLabel("matched_objects");
    out->startJSONList();
    forEachWritten(straw->constIterator(),
                   [&](const MatchedObject& mo) { mo.printJSON(out, false); });
    out->endJSONList();
    out->endJSONObject();
  }
  out->endJSONList();
  out->endJSONObject();
}
