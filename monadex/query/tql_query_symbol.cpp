/*
 * The symbol pass of a topographic query: every name of the query is
 * resolved against the database (object types, the features of GET lists,
 * of comparisons and of relation clauses, enumeration constants, the
 * features that object reference usages read), object references are kept
 * unique, and what the database tells is filled into the tree.  When the
 * whole tree has passed, the object-reference walks follow.
 *
 * Every step returns false on a database failure only; a name that does
 * not exist sets the flag false with its message and returns true.  The
 * walk stops at the first false result and at the first false flag.
 */
#include <string>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/query/tql_feature.h"
#include "monadex/query/tql_feature_constraints.h"
#include "monadex/query/tql_monad_set_element.h"
#include "monadex/query/tql_object.h"
#include "monadex/query/tql_query.h"
#include "tql_query_walk.h"

// Resolves every name of a topographic query against the database by walking the tree downward
// from Topograph::symbol through alternatives, sequences and elements to object blocks. Each
// object block looks up its type, declares its reference, resolves its comparisons, computes its
// pre-query string, adds features to its object, checks its relation clause and then its inner
// blocks, in that order. The environment's object-reference map is the shared state: blocks add
// references as the walk meets them, and usages read the map back to find the declaring block.
// SOURCE tags the exceptions thrown for unknown kinds.
const char SOURCE[] = "tql_query";

bool Topograph::symbol(TQLExecEnv* env, bool& result) {
  // Handed only to the object-reference walk, which runs after the name pass over the whole tree;
  // it lives only for this call.
  ObjectReferenceNames visible;
  return checkSteps(result,
                    {[&] { return m_blocks->symbol(env, result); },
                     [&] { return m_blocks->symbolObjectReferences(env, result, visible); },
                     [&] { return m_blocks->resolveReferencedBlocks(env); }});
}

bool Blocks::symbol(TQLExecEnv* env, bool& result) {
  if (m_block_string) {
    return m_block_string->symbol(env, result);
  }
  // Without a block string the group is entered through its first node only, and
  // UnorderedGroupNode::symbol reaches the rest through nodesInWrittenOrder.
  return m_unordered_group->getFirst()->symbol(env, result);
}

bool UnorderedGroupNode::symbol(TQLExecEnv* env, bool& result) {
  return checkEach(nodesInWrittenOrder(), result, [&](UnorderedGroupNode* node) {
    // The true asks each block for a pre-query string, as Block::symbol does for its object
    // blocks.
    return node->m_block->symbol(env, true, result);
  });
}

bool BlockString::symbol(TQLExecEnv* env, bool& result) {
  // Each alternative of the block string is checked in turn, following getNext from this node.
  return checkChain(
      this, &BlockString::getNext, result,
      [&](BlockString* alternative) { return alternative->m_sequence->symbol(env, result); });
}

bool BlockString2::symbol(TQLExecEnv* env, bool& result) {
  return checkChain(
      this, &BlockString2::getNext, result,
      [&](BlockString2* element) { return element->m_element->symbol(env, result); });
}

bool BlockString1::symbol(TQLExecEnv* env, bool& result) {
  // The monad set is rebuilt from the written star elements on every pass, and reset drops any set
  // an earlier pass left.
  if (m_star_elements) {
    m_star_set.reset(new SetOfMonads());
    m_star_elements->fillSetOfMonads(*m_star_set);
  }
  // An element holds either a single block or a bracketed block string, which is walked
  // recursively.
  if (m_element->getBlock()) {
    return m_element->getBlock()->symbol(env, result);
  }
  return m_element->getBlockString()->symbol(env, result);
}

bool Block::symbol(TQLExecEnv* env, bool& result) {
  switch (m_kind) {
    case kBKOptGapBlock:
    case kBKGapBlock:
      return getAnyGapBlock()->symbol(env, result);
    case kBKObjectBlock:
    case kBKObjectBlockNOTEXIST:
      return m_object_block->symbol(env, true, result);
    // Power blocks name nothing in the database, so they pass at once.
    case kBKPowerBlock:
      result = true;
      return true;
  }
  // Reached only for an m_kind outside the cases above.
  MONADEX_THROW(MonadexException, SOURCE, "Unknown block type");
}

bool GapBlock::symbol(TQLExecEnv* env, bool& result) {
  // A gap block without an inner block leaves the flag as it came in; with one, its inner blocks
  // are resolved.
  return !m_inner || m_inner->symbol(env, result);
}

/* The reference is declared before the constraints are checked, so that
 * a block may compare with its own object. */
bool ObjectBlock::symbol(TQLExecEnv* env, bool use_prequery, bool& result) {
  // Stored first, because the pre-query step below reads the member rather than the argument.
  m_use_prequery = use_prequery;
  // The type lookup must run first: the constraints, the relation clause and the GET features all
  // use the object type id it sets.
  return checkSteps(
      result,
      {[&] { return symbolObjectType(env, result); },
       [&] { return declareObjectReference(env, result); },
       [&] {
         return !m_constraints ||
                m_constraints->symbol(env, getObjectTypeName(), getObjectTypeId(), result);
       },
       [&] {
         // A failing pre-query calculation counts as a database failure: message, false, and the
         // flag untouched.
         if (m_use_prequery && !calculatePrequeryString(env->getDB())) {
           env->getError().appendError("Database error while calculating pre-query string.\n");
           return false;
         }
         return true;
       },
       [&] {
         // Runs only after the constraints' own step, which gave each comparison the feature info
         // that is added to the object here.
         if (m_constraints) {
           m_constraints->addFeaturesToObject(m_object.get());
         }
         return true;
       },
       [&] { return !m_clause || m_clause->symbol(env, getObjectTypeId(), result); },
       [&] { return !m_inner || m_inner->symbol(env, result); }});
}

bool ObjectBlock::declareObjectReference(TQLExecEnv* env, bool& result) {
  // Blocks without a reference have nothing to declare and always pass.
  if (!hasObjectReference()) {
    return true;
  }
  std::map<std::string, int32_t>& references = env->getObjectReferences();
  // Keyed by m_lower_object_reference, not by the written name, which is used only in the message.
  if (references.count(m_lower_object_reference) != 0) {
    env->getError().appendError("Object reference " + *m_object_reference +
                                " has already been declared once.  An object reference must "
                                "not be declared more than once.\n");
    result = false;
    // A duplicate is a name error: flag false, but true, because the database did not fail.
    return true;
  }
  // The node number lets ObjectReferenceUsage::symbol turn the entry back into this block through
  // getNodeFromNodeNumber.
  references[m_lower_object_reference] = getNodeNumber();
  return true;
}

bool ObjectBlockBase::symbolObjectType(TQLExecEnv* env, bool& result) {
  if (!lookupObjectType(env, result)) {
    return false;
  }
  if (!result) {
    return true;
  }
  // Each GET feature is resolved against the type just found; the first failure adds a message
  // naming the block and ends the loop.
  for (int32_t i = 0; i < getNoOfFeatureRetrievalFeatures(); ++i) {
    if (!getFeatureRetrievalFeature(i)->symbol(env, getObjectTypeId(), result)) {
      env->getError().appendError("DB error occurred while symbol checking\nobject block [" +
                                  getObjectTypeName() + "]\n");
      return false;
    }
    if (!result) {
      env->getError().appendError(
          "Compiler error occurred while symbol checking\nobject block [" +
          getObjectTypeName() + "]\n");
      return true;
    }
  }
  // With no GET features the loop is skipped and the block passes with the flag the lookup set.
  result = true;
  return true;
}

bool ObjectBlockBase::lookupObjectType(TQLExecEnv* env, bool& result) {
  const std::string& name = getObjectTypeName();
  // Defaults for the outputs; they are stored only when the type exists.
  id_d_t object_type_id = 0;
  eObjectRangeType range_type = kORTMultipleRange;
  eMonadUniquenessType uniqueness = kMUTWithoutUniqueMonads;
  // objectTypeExists writes the flag itself, so a missing type arrives below with result false.
  if (!env->getDB()->objectTypeExists(name, result, object_type_id, range_type, uniqueness)) {
    env->getError().appendError("DB error checking existence of object type name '" + name +
                                "'.\n");
    return false;
  }
  if (!result) {
    env->getError().appendError("Object type name '" + name + "' does not exist.\n");
    return true;
  }
  // Only a found type fills the block's id, range type and uniqueness.
  setObjectTypeInfo(object_type_id, range_type, uniqueness);
  return true;
}

bool ObjectBlock::lookupObjectType(TQLExecEnv* env, bool& result) {
  if (!ObjectBlockBase::lookupObjectType(env, result)) {
    return false;
  }
  if (!result) {
    return true;
  }
  const std::string& name = getObjectTypeName();
  // Object blocks also fetch the largest object length for their type and range type; failing to
  // get it is a database failure.
  if (!env->getDB()->getLargestObjectLength(name, getObjectRangeType(),
                                            m_largest_object_length)) {
    env->getError().appendError("Could not get largest object length for object type name '" +
                                name + "' .\n");
    return false;
  }
  return true;
}

bool MonadSetRelationClause::symbol(TQLExecEnv* env, id_d_t object_type_id, bool& result) {
  // The name "monads" in any case, e.g. "MONADS", needs no lookup.
  if (strcmpNocase(m_monad_set_name, "monads") == 0) {
    result = true;
    return true;
  }
  std::string default_value;
  bool is_computed = false;
  // m_feature_type is kept for the type pass, which accepts the clause only if this feature is a
  // set of monads; the default value and computed flag are dropped.
  if (!env->getDB()->featureExists(m_monad_set_name, object_type_id, result, m_feature_type,
                                   default_value, is_computed)) {
    return false;
  }
  // featureExists has already set the flag false, so only the message is added here.
  if (!result) {
    env->getError().appendError("The feature " + m_monad_set_name +
                                " does not exist\non the object type of the object block "
                                "with a monad set relation clause.\n");
  }
  return true;
}

bool FFeatures::symbol(TQLExecEnv* env, const std::string& object_type_name,
                       id_d_t object_type_id, bool& result) {
  return checkEach(comparisonsInWrittenOrder(), result, [&](FeatureComparison* comparison) {
    return comparison->symbol(env, object_type_name, object_type_id, result);
  });
}

void FFeatures::addFeaturesToObject(TQLObject* object) {
  for (FeatureComparison* comparison : comparisonsInWrittenOrder()) {
    object->addFeature(comparison->getFeatureInfo());
    // The stored index is the position under which the object lists the feature, found by its
    // human-readable name.
    comparison->setFeatureIndex(
        object->getFeatureIndex(comparison->getFeatureInfo().getHumanReadableFeatureName()));
  }
}

bool FeatureComparison::symbol(TQLExecEnv* env, const std::string& object_type_name,
                               id_d_t object_type_id, bool& result) {
  // Stored before the lookup, so they are set even when the feature proves missing.
  m_object_type_name = object_type_name;
  m_object_type_id = object_type_id;
  bool exists = false;
  FEATURE_TYPE feature_type = FEATURE_TYPE_INTEGER;
  std::string default_value;
  bool is_computed = false;
  if (!env->getDB()->featureExists(*m_feature_name, object_type_id, exists, feature_type,
                                   default_value, is_computed)) {
    return false;
  }
  if (!exists) {
    env->getError().appendError("Feature " + *m_feature_name +
                                " does not exist on its enclosing object type.\n");
    result = false;
    return true;
  }
  // Built only for an existing feature; its type is what the enumeration lookups below read.
  m_info = FeatureInfo(*m_feature_name, *m_parameter, feature_type, default_value);

  // A single value is resolved by its kind: enumeration constants and reference usages need the
  // database, integers and strings do not.
  if (m_value) {
    switch (m_value->getKind()) {
      case kValEnumConst:
        return symbolEnumConst(env, result);
      case kValObjectReferenceUsage:
        return m_value->getObjectReferenceUsage()->symbol(env, m_owning_expression, result);
      case kValInteger:
      case kValString:
        result = true;
        return true;
    }
  }
  // Without a single value, the comparison holds a list of enumeration constants or of integers.
  if (m_enum_constants) {
    return symbolEnumConstList(env, result);
  }
  if (m_integers) {
    result = true;
    return true;
  }
  // Reached when no value and neither list is set, or when a value's kind matches no case above
  // and neither list is set.
  MONADEX_THROW(MonadexException, SOURCE, "Kind unknown");
}

/* The constant is looked up in the feature's own enumeration. */
bool FeatureComparison::symbolEnumConst(TQLExecEnv* env, bool& result) {
  const FEATURE_TYPE feature_type = m_info.getType();
  int32_t value = 0;
  bool is_default = false;
  if (!env->getDB()->enumConstExists(m_value->getEnumConstName(), feature_type, result, value,
                                     is_default)) {
    return false;
  }
  if (result) {
    // The stored type keeps the feature type's bits under FEATURE_TYPE_ENUM_MASK and adds
    // FEATURE_TYPE_ENUM.
    m_value->setEnumConstValue(value,
                               (feature_type & FEATURE_TYPE_ENUM_MASK) | FEATURE_TYPE_ENUM);
  } else {
    // enumConstExists has already set the flag false; only the message is added.
    env->getError().appendError("The enumeration constant " + m_value->getEnumConstName() +
                                " does not exist\nin the enumeration of the feature.\n");
  }
  return true;
}

/* The list is resolved anew each time: GET AGGREGATE FEATURES checks its
 * constraints once alone and once in the block it builds. */
bool FeatureComparison::symbolEnumConstList(TQLExecEnv* env, bool& result) {
  OmfDB* db = env->getDB();
  // Cleared first, so a second pass does not append the constants twice.
  m_enum_const_infos.clear();
  const FEATURE_TYPE feature_type = m_info.getType();
  bool is_enumeration = false;
  std::string enum_name;
  if (!db->enumExistsById(feature_type, is_enumeration, enum_name)) {
    env->getError().appendError("DB error getting existence of enumeration on feature " +
                                *m_feature_name + ".\n");
    return false;
  }
  // A list of constants against a non-enumeration feature is a name error, not a database failure.
  if (!is_enumeration) {
    env->getError().appendError("The feature '" + *m_feature_name +
                                "' is not an enumeration, yet the left-hand-side is a list "
                                "of enumeration constants.\n");
    result = false;
    return true;
  }
  for (const std::string& constant : m_enum_constants->values()) {
    bool exists = false;
    int32_t value = 0;
    bool is_default = false;
    if (!db->enumConstExists(constant, feature_type, exists, value, is_default)) {
      env->getError().appendError("DB error verifying existence of enum const '" + constant +
                                  "' in enum '" + enum_name + "' on feature '" +
                                  *m_feature_name + "'.\n");
      return false;
    }
    // The first missing constant ends the loop; constants resolved before it stay in the cache and
    // in m_enum_const_infos.
    if (!exists) {
      env->getError().appendError("The enumeration constant " + constant +
                                  " does not exist\nin the enumeration of the feature.\n");
      result = false;
      return true;
    }
    const EnumConstInfo info(constant, value, is_default);
    // Each constant goes into the shared cache under its feature type and enumeration name, and
    // into this comparison's list in written order.
    m_enum_const_cache->addEnumConst(feature_type, enum_name, info);
    m_enum_const_infos.push_back(info);
  }
  result = true;
  return true;
}

/* A usage can name only a block that the walk met before it, or its own
 * block. */
bool ObjectReferenceUsage::symbol(TQLExecEnv* env, int32_t expression_number, bool& result) {
  m_owning_expression = expression_number;
  const std::map<std::string, int32_t>& references = env->getObjectReferences();
  // Looked up by the lowercased key that ObjectBlock::declareObjectReference stores.
  const auto declared = references.find(m_lower_object_reference);
  if (declared == references.end()) {
    env->getError().appendError(
        "The object reference has not been declared in the object reference usage '" +
        *m_object_reference + "." + *m_feature_name + "'.\n");
    result = false;
    return true;
  }
  /* Only a usage inside a query's block can find a declared reference;
   * the comparisons of aggregate functions have no expression of their
   * own. */
  m_context = static_cast<FFeatures*>(env->getNodeFromNodeNumber(expression_number))
                  ->getEnclosingContext();
  const ObjectBlock* declaring =
      static_cast<ObjectBlock*>(env->getNodeFromNodeNumber(declared->second));
  // Used here only for the retrieved and human-readable names it derives from the feature name and
  // parameter.
  const FeatureInfo asked(*m_feature_name, *m_parameter, FEATURE_TYPE_INTEGER, "0");
  bool exists = false;
  FEATURE_TYPE feature_type = FEATURE_TYPE_INTEGER;
  std::string default_value;
  bool is_computed = false;
  // The feature is checked on the declaring block's object type, not on the type of the block
  // holding the usage.
  if (!env->getDB()->featureExists(asked.getRetrievedFeatureName(),
                                   declaring->getObjectTypeId(), exists, feature_type,
                                   default_value, is_computed)) {
    return false;
  }
  if (!exists) {
    env->getError().appendError(
        "The feature does not exist on the object type of the object reference\nin the "
        "object reference usage '" +
        *m_object_reference + "." + asked.getHumanReadableFeatureName() + "'.\n");
    result = false;
    return true;
  }
  // Rebuilt with the type and default the database reported for the declaring block's feature.
  m_info = FeatureInfo(*m_feature_name, *m_parameter, feature_type, default_value);
  result = true;
  return true;
}
