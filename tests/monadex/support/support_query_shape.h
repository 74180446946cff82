/*
 * The shape of a query tree as one compact line, for tests that compare
 * what the parser built with what the text says.
 *
 *   context         [RANGE(a,b)] alternatives joined by " OR ", or
 *                   UG(members in list order)
 *   sequence        elements joined by " " or " ! " (written with "!")
 *   element         the block, or [ block string ]; a star adds
 *                   *{first-last,...}, the literal's elements from its head
 *   block           B<kind>: then the block
 *   object block    [type NOTEXIST marks=.. as=.. r=<retrieval>
 *                   fl=<first/last> PO(set,Su) {constraints} GET(a,b(x))
 *                   <inner context>]
 *   gap blocks      [gap? r=0 marks=.. <inner>], [gap r=0 ...]
 *   power block     ..(lower,upper)
 *   constraints     terms joined by " OR ", factors by " AND ", NOT f,
 *                   (parenthesised), name(parameter) op value; values
 *                   E:const, 7, 'text', ref.feature(parameter); lists
 *                   E(a,b) and I(1,2)
 */
#ifndef SUPPORT_QUERY_SHAPE_H
#define SUPPORT_QUERY_SHAPE_H

#include <string>

#include "monadex/foundation/string_func.h"
#include "monadex/query/tql_feature.h"
#include "monadex/query/tql_feature_constraints.h"
#include "monadex/query/tql_monad_set_element.h"
#include "monadex/query/tql_query.h"

namespace query_shape {

// Walks the linked elements from the given head, writing each as first-last with commas between; a
// null head gives "{}", and elements 1-3 then 7-7 give "{1-3,7-7}".
inline std::string literal(const TQLMonadSetElement* element) {
  std::string text = "{";
  for (; element; element = element->getNext()) {
    text += long2string(element->getFirst()) + "-" + long2string(element->getLast());
    text += element->getNext() ? "," : "";
  }
  return text + "}";
}

// The comparison's enum value indexes the table directly, so the entries must stay in the enum's
// order.
inline const char* opText(eComparisonOp op) {
  static const char* const texts[] = {"=", "<", ">", "<>", "<=", ">=", "~", "!~", "IN", "HAS"};
  return texts[op];
}

// An empty parameter leaves the bare name, so ("gloss","") gives gloss and ("gloss","en") gives
// gloss(en).
inline std::string named(const std::string& name, const std::string& parameter) {
  return parameter.empty() ? name : name + "(" + parameter + ")";
}

// Writes name and operator, then the first right-hand side present: a single value by its kind,
// else an enumeration constant list, else the integer list, which must then exist.
inline std::string comparison(const FeatureComparison& c) {
  std::string text =
      named(c.getFeatureName(), c.getParameter()) + " " + opText(c.getComparisonOp()) + " ";
  if (const Value* value = c.getValue()) {
    switch (value->getKind()) {
      case kValEnumConst:
        return text + "E:" + value->getEnumConstName();
      case kValInteger:
        return text + long2string(value->getInteger());
      case kValString:
        return text + "'" + value->getString() + "'";
      case kValObjectReferenceUsage: {
        const ObjectReferenceUsage* usage = value->getObjectReferenceUsage();
        return text + usage->getObjectReference() + "." +
               named(usage->getFeatureName(), usage->getParameter());
      }
    }
  }
  // Constants keep their stored order, so a and b give "E(a,b)", and an empty list gives "E()".
  if (const StringList* names = c.getEnumConstList()) {
    std::string list;
    for (const std::string& name : names->values()) {
      list += (list.empty() ? "" : ",") + name;
    }
    return text + "E(" + list + ")";
  }
  std::string list;
  for (int32_t number : c.getIntegerList()->values()) {
    list += (list.empty() ? "" : ",") + long2string(number);
  }
  return text + "I(" + list + ")";
}

// Declared ahead because factor and constraints call each other through parenthesised factors.
inline std::string constraints(const FFeatures& features);

inline std::string factor(const FFactor& f) {
  // Negation is checked before parentheses and nests, so a doubly negated comparison prints as NOT
  // NOT x = 1.
  if (f.getNegated()) {
    return "NOT " + factor(*f.getNegated());
  }
  if (f.getParenthesised()) {
    return "(" + constraints(*f.getParenthesised()) + ")";
  }
  return comparison(*f.getComparison());
}

// No parentheses are added: a=1 AND b=2 OR c=3 comes out as written, and grouping shows only where
// the tree holds a parenthesised factor.
inline std::string constraints(const FFeatures& features) {
  std::string text;
  for (const FTerm* term : features.termsInWrittenOrder()) {
    text += text.empty() ? "" : " OR ";
    std::string term_text;
    for (const FFactor* f : term->factorsInWrittenOrder()) {
      term_text += (term_text.empty() ? "" : " AND ") + factor(*f);
    }
    text += term_text;
  }
  return text;
}

inline std::string context(const Blocks& blocks);

// A null inner context adds nothing, so a block without one ends straight at its closing bracket.
inline std::string inner(const Blocks* blocks) {
  return blocks ? " <" + context(*blocks) + ">" : "";
}

inline std::string marks(const std::string& text) {
  return text.empty() ? "" : " marks=" + text;
}

// Fields appear in a fixed order that expected strings must follow; as= appears only when a
// reference was written, while r and fl always appear as numbers.
inline std::string objectBlock(const ObjectBlock& block) {
  std::string text = "[" + block.getObjectTypeName();
  text += block.getNOTEXIST() ? " NOTEXIST" : "";
  text += marks(block.getMarks());
  if (!block.getObjectReferenceAsWritten().empty()) {
    text += " as=" + block.getObjectReferenceAsWritten();
  }
  text += " r=" + long2string(block.getRetrieval());
  text += " fl=" + long2string(block.getFirstLast());
  const MonadSetRelationClause* clause = block.getMonadSetRelationClause();
  // Indexed by the clause's operation value, then followed by the monad set name and U or Su.
  static const char* const operations[] = {"PO", "OL", "SI"};
  text += std::string(" ") + operations[clause->getOperation()] + "(" +
          clause->getMonadSetName() +
          (clause->getUniverseOrSubstrate() == kUniverse ? ",U)" : ",Su)");
  if (block.getFeatureConstraints()) {
    text += " {" + constraints(*block.getFeatureConstraints()) + "}";
  }
  // GET appears only with at least one retrieved feature, for example GET(a,b(x)).
  if (block.getNoOfFeatureRetrievalFeatures() > 0) {
    std::string list;
    for (int32_t i = 0; i < block.getNoOfFeatureRetrievalFeatures(); ++i) {
      const Feature* feature = block.getFeatureRetrievalFeature(i);
      list += (i ? "," : "") + named(feature->getFeatureName(), feature->getParameter1());
    }
    text += " GET(" + list + ")";
  }
  return text + inner(block.getInnerBlocks()) + "]";
}

inline std::string blockString(const BlockString& alternatives);

inline std::string block(const Block& b) {
  std::string text = "B" + long2string(b.getKind()) + ":";
  switch (b.getKind()) {
    // Both gap kinds share one rendering and differ only in the question mark of the optional one.
    case kBKOptGapBlock:
    case kBKGapBlock: {
      const GapBlock* gap = b.getAnyGapBlock();
      return text + (b.getKind() == kBKOptGapBlock ? "[gap?" : "[gap") +
             " r=" + long2string(gap->getRetrieval()) + marks(gap->getMarks()) +
             inner(gap->getInnerBlocks()) + "]";
    }
    case kBKObjectBlock:
    case kBKObjectBlockNOTEXIST:
      return text + objectBlock(*b.getObjectBlock());
    case kBKPowerBlock:
      return text + "..(" + long2string(b.getPowerBlock()->getLower()) + "," +
             long2string(b.getPowerBlock()->getUpper()) + ")";
  }
  // Any kind not handled above yields a trailing question mark.
  return text + "?";
}

inline std::string element(const BlockString1& e) {
  const BlockString0* content = e.getBlockString0();
  // An element holds either one block or a nested block string, which is bracketed so its
  // alternatives stay visible as a group.
  std::string text = content->getBlock() ? block(*content->getBlock())
                                         : "[" + blockString(*content->getBlockString()) + "]";
  // A starred element appends its literal, for example "*{1-3}"; without a star nothing is added.
  return e.hasStar() ? text + "*" + literal(e.getStarElements()) : text;
}

inline std::string sequence(const BlockString2& first) {
  std::string text;
  for (const BlockString2* e = &first; e; e = e->getNext()) {
    text += element(*e->getBlockString1());
    // The separator comes from the earlier element's adjacency flag and is written only between
    // elements, so a single element has none.
    if (e->getNext()) {
      text += e->getIsAdjacent() ? " ! " : " ";
    }
  }
  return text;
}

inline std::string blockString(const BlockString& alternatives) {
  std::string text;
  // Alternatives are chained through getNext and joined by " OR " in chain order.
  for (const BlockString* a = &alternatives; a; a = a->getNext()) {
    text += (text.empty() ? "" : " OR ") + sequence(*a->getBlockString2());
  }
  return text;
}

inline std::string context(const Blocks& blocks) {
  std::string text;
  // The range comes first, followed by a space, ahead of either kind of content.
  if (const UsingRange* range = blocks.getUsingRange()) {
    text +=
        "RANGE(" + long2string(range->getStart()) + "," + long2string(range->getEnd()) + ") ";
  }
  // A block string takes precedence; without one the unordered group must be present, and its
  // members are rendered as object blocks separated by single spaces.
  if (blocks.getBlockString()) {
    return text + blockString(*blocks.getBlockString());
  }
  std::string members;
  for (const UnorderedGroupNode* node = blocks.getUnorderedGroup()->getFirst(); node;
       node = node->getNext()) {
    members += (members.empty() ? "" : " ") + objectBlock(*node->getObjectBlock());
  }
  return text + "UG(" + members + ")";
}

}  // namespace query_shape

// Entry point for tests: renders the topograph's top-level context, whose blocks must be present.
inline std::string queryShape(const Topograph& topograph) {
  return query_shape::context(*topograph.getBlocks());
}

#endif
