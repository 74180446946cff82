/*
 * Object references: which declarations a usage may see, and where
 * retrieval finds the value it reads.
 *
 * The visibility walk carries the set of the names visible at each point.
 * A sequence passes its set from element to element, so a declaration is
 * seen by the elements after it.  OR, STAR and unordered groups are export
 * barriers: each alternative, starred element and member works on a copy,
 * which is dropped afterwards; a NOTEXIST block hides its declarations the
 * same way.  A gap block's inner blocks declare into the set itself.  The
 * walk also tells local usages (the declaring block is the usage's own
 * block or one enclosing it) from the others, which it records on their
 * expression.
 *
 * The resolution walk then gives every expression with such usages the
 * outermost sequence elements that declare the blocks it reads, the
 * blocks themselves (each once, by node number, also as bits), and every
 * usage the index of its block and of its feature among the declaring
 * block's features to retrieve.
 *
 * Both walks follow the symbol pass's conventions: false on a database
 * failure, a false flag and a message on a user's error.
 */
#include <string>
#include <vector>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/string_func.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/query/tql_feature.h"
#include "monadex/query/tql_feature_constraints.h"
#include "monadex/query/tql_object.h"
#include "monadex/query/tql_query.h"
#include "tql_query_walk.h"

const char SOURCE[] = "tql_query";

namespace {

BlockString2* elementNumbered(TQLExecEnv* env, int32_t node_number) {
  return static_cast<BlockString2*>(env->getNodeFromNodeNumber(node_number));
}

/* The plain object block of a sequence element, or null. */
const ObjectBlock* plainObjectBlockOf(const BlockString2* element) {
  const Block* block = element->getBlockString1()->getBlockString0()->getBlock();
  if (block &&
      (block->getKind() == kBKObjectBlock || block->getKind() == kBKObjectBlockNOTEXIST)) {
    return block->getObjectBlock();
  }
  return nullptr;
}

}  // namespace

/*
 * The visibility walk
 */

bool Blocks::symbolObjectReferences(TQLExecEnv* env, bool& result,
                                    ObjectReferenceNames& visible) {
  if (m_block_string) {
    return m_block_string->symbolObjectReferences(env, result, visible);
  }
  return m_unordered_group->getFirst()->symbolObjectReferences(env, result, visible);
}

bool UnorderedGroupNode::symbolObjectReferences(TQLExecEnv* env, bool& result,
                                                ObjectReferenceNames& visible) {
  return checkEach(nodesInWrittenOrder(), result, [&](UnorderedGroupNode* node) {
    ObjectReferenceNames own(visible);
    return node->m_block->symbolObjectReferences(env, result, own);
  });
}

bool BlockString::symbolObjectReferences(TQLExecEnv* env, bool& result,
                                         ObjectReferenceNames& visible) {
  if (!m_next) {
    return m_sequence->symbolObjectReferences(env, result, visible);
  }
  return checkChain(this, &BlockString::getNext, result,
                   [&](BlockString* alternative) {
                     ObjectReferenceNames own(visible);
                     return alternative->m_sequence->symbolObjectReferences(env, result, own);
                   });
}

bool BlockString2::symbolObjectReferences(TQLExecEnv* env, bool& result,
                                          ObjectReferenceNames& visible) {
  return checkChain(this, &BlockString2::getNext, result,
                   [&](BlockString2* element) {
                     return element->m_element->symbolObjectReferences(env, result, visible);
                   });
}

bool BlockString1::symbolObjectReferences(TQLExecEnv* env, bool& result,
                                          ObjectReferenceNames& visible) {
  ObjectReferenceNames starred;
  ObjectReferenceNames* names = &visible;
  if (m_star_elements) {
    starred = visible;
    names = &starred;
  }
  if (m_element->getBlock()) {
    return m_element->getBlock()->symbolObjectReferences(env, result, *names);
  }
  return m_element->getBlockString()->symbolObjectReferences(env, result, *names);
}

bool Block::symbolObjectReferences(TQLExecEnv* env, bool& result,
                                   ObjectReferenceNames& visible) {
  switch (m_kind) {
    case kBKOptGapBlock:
    case kBKGapBlock: {
      Blocks* inner = getAnyGapBlock()->getInnerBlocks();
      return !inner || inner->symbolObjectReferences(env, result, visible);
    }
    case kBKObjectBlock:
      return m_object_block->symbolObjectReferences(env, result, visible);
    case kBKObjectBlockNOTEXIST: {
      ObjectReferenceNames hidden(visible);
      return m_object_block->symbolObjectReferences(env, result, hidden);
    }
    case kBKPowerBlock:
      result = true;
      return true;
  }
  MONADEX_THROW(MonadexException, SOURCE, "Unknown block type");
}

/* The declaration goes into every element that encloses the block, up to
 * the top. */
bool ObjectBlock::symbolObjectReferences(TQLExecEnv* env, bool& result,
                                         ObjectReferenceNames& visible) {
  if (hasObjectReference()) {
    visible.insert(m_lower_object_reference);
    for (int32_t context = m_context; context != -1;) {
      BlockString2* element = elementNumbered(env, context);
      element->addObjectReference(m_lower_object_reference);
      context = element->getEnclosingContext();
    }
  }
  return checkSteps(
      result,
      {[&] {
         return !m_constraints || m_constraints->symbolObjectReferences(env, result, visible);
       },
       [&] { return !m_inner || m_inner->symbolObjectReferences(env, result, visible); }});
}

bool FFeatures::symbolObjectReferences(TQLExecEnv* env, bool& result,
                                       ObjectReferenceNames& visible) {
  return checkEach(comparisonsInWrittenOrder(), result, [&](FeatureComparison* comparison) {
    return comparison->symbolObjectReferences(env, result, visible);
  });
}

bool FeatureComparison::symbolObjectReferences(TQLExecEnv* env, bool& result,
                                               ObjectReferenceNames& visible) {
  if (!m_value || m_value->getKind() != kValObjectReferenceUsage) {
    return true;
  }
  ObjectReferenceUsage* usage = m_value->getObjectReferenceUsage();
  const std::string& name = usage->getLowerCasedObjectReference();
  if (visible.count(name) == 0) {
    env->getError().appendError(
        "You have used the object reference '" + name +
        "' in such as way as to cross\nan \"export barrier\". An export barrier is either an "
        "OR construct,\na STAR construct, or an UnorderedGroup construct.\n");
    result = false;
    return true;
  }

  bool is_local = false;
  for (int32_t context = usage->getEnclosingContext(); context != -1 && !is_local;) {
    const BlockString2* element = elementNumbered(env, context);
    const ObjectBlock* block = plainObjectBlockOf(element);
    is_local = block && block->hasObjectReference() &&
               strcmpNocase(block->getObjectReference(), name) == 0;
    context = element->getEnclosingContext();
  }

  const auto declared = env->getObjectReferences().find(name);
  if (declared == env->getObjectReferences().end()) {
    MONADEX_THROW(MonadexException, SOURCE,
                  "object reference " + name + " was visible but never declared");
  }
  const int32_t block_number = declared->second;
  usage->setDeclaringBlock(
      block_number, static_cast<ObjectBlock*>(env->getNodeFromNodeNumber(block_number)));
  usage->setIsLocal(is_local);
  if (!is_local) {
    static_cast<FFeatures*>(env->getNodeFromNodeNumber(usage->getOwningExpression()))
        ->addNonLocalUsage(usage, block_number);
  }
  return true;
}

/*
 * The resolution walk
 */

bool Blocks::resolveReferencedBlocks(TQLExecEnv* env) {
  if (m_block_string) {
    return m_block_string->resolveReferencedBlocks(env);
  }
  return m_unordered_group->getFirst()->resolveReferencedBlocks(env);
}

bool UnorderedGroupNode::resolveReferencedBlocks(TQLExecEnv* env) {
  for (UnorderedGroupNode* node : nodesInWrittenOrder()) {
    node->m_block->resolveReferencedBlocks(env);
  }
  return true;
}

bool BlockString::resolveReferencedBlocks(TQLExecEnv* env) {
  for (BlockString* alternative = this; alternative; alternative = alternative->getNext()) {
    alternative->m_sequence->resolveReferencedBlocks(env);
  }
  return true;
}

bool BlockString2::resolveReferencedBlocks(TQLExecEnv* env) {
  for (BlockString2* element = this; element; element = element->getNext()) {
    element->m_element->resolveReferencedBlocks(env);
  }
  return true;
}

bool BlockString1::resolveReferencedBlocks(TQLExecEnv* env) {
  if (m_element->getBlock()) {
    return m_element->getBlock()->resolveReferencedBlocks(env);
  }
  return m_element->getBlockString()->resolveReferencedBlocks(env);
}

bool Block::resolveReferencedBlocks(TQLExecEnv* env) {
  if (getAnyGapBlock() && getAnyGapBlock()->getInnerBlocks()) {
    return getAnyGapBlock()->getInnerBlocks()->resolveReferencedBlocks(env);
  }
  if (m_object_block) {
    return m_object_block->resolveReferencedBlocks(env);
  }
  return true;
}

bool ObjectBlock::resolveReferencedBlocks(TQLExecEnv* env) {
  if (m_constraints) {
    m_constraints->resolveReferencedBlocks(env);
  }
  if (m_inner) {
    m_inner->resolveReferencedBlocks(env);
  }
  return true;
}

/* Only the top expression of a block holds usages: every usage below it
 * records it as its owner. */
void FFeatures::resolveReferencedBlocks(TQLExecEnv* env) {
  m_referenced_bits.resize(static_cast<size_t>(env->getNodeCount()), false);
  if (!m_non_local.empty()) {
    resolveDeclaringElements(env);
  }
  for (FeatureComparison* comparison : comparisonsInWrittenOrder()) {
    Value* value = comparison->getValue();
    if (!value || value->getKind() != kValObjectReferenceUsage) {
      continue;
    }
    ObjectReferenceUsage* usage = value->getObjectReferenceUsage();
    ObjectBlock* declaring = usage->getDeclaringBlock();
    const FeatureInfo& info = usage->getFeatureInfo();
    if (usage->getIsLocal()) {
      declaring->getObject()->addFeature(info);
      usage->setTQLObjectIndex(
          declaring->getObject()->getFeatureIndex(info.getHumanReadableFeatureName()));
    }
    int32_t index = -1;
    declaring->addFeatureToRetrieve(env, info, index);
    usage->setFeatureRetrievalIndex(index);
  }
}

/* The elements that declare a name the expression reads and do not
 * enclose it; of those, the outermost ones, whose declared blocks
 * retrieval takes from their current straws. */
void FFeatures::resolveDeclaringElements(TQLExecEnv* env) {
  const int32_t node_count = env->getNodeCount();
  std::vector<int32_t> declaring; /* L1 */
  for (const ObjectReferenceUsage* usage : m_non_local) {
    for (int32_t i = 0; i < node_count; ++i) {
      const QueryNode* node = env->getNodeFromNodeNumber(i);
      if (node->getNodeKind() == kQNKBlockString2 &&
          static_cast<const BlockString2*>(node)->getObjectReferences().count(
              usage->getLowerCasedObjectReference()) != 0) {
        declaring.push_back(i);
      }
    }
  }

  std::set<int32_t> enclosing; /* S */
  for (int32_t context = m_context; context != -1;
       context = elementNumbered(env, context)->getEnclosingContext()) {
    enclosing.insert(context);
  }
  std::vector<int32_t> outside; /* L2 */
  for (int32_t element : declaring) {
    if (enclosing.count(element) == 0) {
      outside.push_back(element);
    }
  }
  const std::set<int32_t> outside_set(outside.begin(), outside.end()); /* T */

  std::vector<int32_t> outermost; /* L3 */
  for (int32_t element : outside) {
    bool is_outermost = true;
    for (int32_t context = elementNumbered(env, element)->getEnclosingContext();
         context != -1 && is_outermost;
         context = elementNumbered(env, context)->getEnclosingContext()) {
      is_outermost = outside_set.count(context) == 0;
    }
    if (is_outermost) {
      outermost.push_back(element);
      m_declaring_elements.push_back(elementNumbered(env, element));
    }
  }

  for (int32_t element : outermost) {
    const ObjectReferenceNames& names = elementNumbered(env, element)->getObjectReferences();
    for (ObjectReferenceUsage* usage : m_non_local) {
      if (names.count(usage->getLowerCasedObjectReference()) == 0) {
        continue;
      }
      const int32_t block = usage->getDeclaringBlockNumber();
      size_t position = 0;
      while (position < m_referenced_blocks.size() && m_referenced_blocks[position] != block) {
        ++position;
      }
      if (position == m_referenced_blocks.size()) {
        m_referenced_blocks.push_back(block);
        m_referenced_bits[static_cast<size_t>(block)] = true;
      }
      usage->setReferencedBlockIndex(static_cast<int32_t>(position));
    }
  }
}

/* The symbol and enumeration lookups of a new feature cannot fail for a
 * feature the symbol pass has found; their outcome is not looked at. */
void ObjectBlock::addFeatureToRetrieve(TQLExecEnv* env, const FeatureInfo& info,
                                       int32_t& index) {
  const std::string name = info.getHumanReadableFeatureName();
  for (int32_t i = 0; i < getNoOfFeatureRetrievalFeatures(); ++i) {
    if (strcmpNocase(getFeatureRetrievalFeature(i)->getHumanReadableFeatureName(), name) ==
        0) {
      index = i;
      return;
    }
  }
  Feature* feature = new Feature(new std::string(info.getName()),
                                 new std::string(info.getParameter1()), nullptr);
  index = getNoOfFeatureRetrievalFeatures();
  appendFeatureToRetrieve(feature);
  bool ignored = true;
  feature->symbol(env, getObjectTypeId(), ignored);
  feature->lookupEnumerations(env, ignored);
  m_object->addFeature(info);
}
