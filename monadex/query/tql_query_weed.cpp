/*
 * The weed pass of a topographic query: the structural rules the grammar
 * leaves open (where gaps, power blocks, 'first' and 'last' may stand, what
 * a STAR may repeat, the bounds of RANGE and of power blocks), the
 * numbering of the nodes, and the compiling of regular expressions.
 *
 * Every step takes the validity flag and returns nothing; a broken rule
 * sets the flag false and appends its message, and the walk stops at the
 * next look at the flag.  The nodes register in walk order: a sequence
 * element before what is inside it; an object block first, its feature
 * constraints after the first/last check, its inner blocks last.  Nothing
 * here touches the database.
 */
#include <string>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/string_func.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/query/tql_feature_constraints.h"
#include "monadex/query/tql_monad_set_element.h"
#include "monadex/query/tql_query.h"
#include "monadex/foundation/tql_regex.h"
#include "tql_query_walk.h"

// Checks a parsed topographic query from the top down. Topograph hands its Blocks to the block
// strings, whose alternatives walk their sequences element by element; each element goes down to a
// single Block, object blocks go on to their feature constraints, and each tilde comparison goes
// to the regex compiler. Four position flags travel down this path: whether the current piece
// stands first, whether it stands last, and whether a gap or a power block stood just before it. A
// context goes with them, which is the number of the enclosing sequence element. Nodes are
// registered with env as they are reached, and an element's getNodeNumber becomes the context of
// what lies inside it.
const char SOURCE[] = "tql_query";

namespace {

const char kFirstIsPowerBlock[] =
    "The first block in a context cannot be a power block (i.e., \"..\").\n";
const char kTwoGaps[] =
    "Error: You cannot have two gap_blocks or opt_gap_blocks next to each other,\n"
    "       nor can you have an opt_gap_block next to a gap_block.\n";
// This message and the next differ only in their last mark. This one comes from a sequence element
// that has a successor; the next is raised in BlockString1::weed.
const char kTwoPowerBlocksInside[] =
    "Error: You cannot have two power blocks (i.e., \"..\") next to each other!\n";
const char kTwoPowerBlocksAtTheEnd[] =
    "Error: You cannot have two power blocks (i.e., \"..\") next to each other.\n";
const char kPowerBlockAtTheEnd[] =
    "Error: You cannot have a power block (i.e., \"..\") at the end!\n";
const char kBadRestrictor[] =
    "Error: Something wrong with a restrictor on a power block (\"..\").\n"
    "If the restrictor is \"< integer\", the integer must not be 0.\n"
    "If the restrictor is \"between X and Y\", then X must be less than or\n"
    "equal to Y.\n";
const char kNegativeRestrictor[] =
    "Error: A restrictor on a power block (\"..\") cannot use negative numbers.\n";
const char kPowerBlockFirstOrLast[] =
    "Error: The power block cannot appear at the beginning or end.\n";

// Gaps and optional gaps count alike, so any two of them side by side break the adjacency rule.
bool isGap(int32_t kind) { return kind == kBKOptGapBlock || kind == kBKGapBlock; }

// Every broken rule goes through here. The flag drops first and then the message is appended, so
// several messages can collect before a caller looks at the flag.
void fail(TQLExecEnv* env, bool& result, const std::string& message) {
  result = false;
  env->getError().appendError(message);
}

}  // namespace

// The outermost blocks have no enclosing sequence element, so their context is -1.
void Topograph::weed(TQLExecEnv* env, bool& result) { m_blocks->weed(env, result, -1); }

void Blocks::weed(TQLExecEnv* env, bool& result, int32_t context) {
  // At the top a block string stands both first and last, with nothing before it. RANGE is checked
  // only after the whole string has passed.
  if (m_block_string) {
    m_block_string->weed(env, result, true, true, false, false, context);
    if (result && m_range) {
      m_range->weed(env, result);
    }
  } else {
    // An unordered group is weeded from its first node, which walks all the group's members
    // itself.
    m_unordered_group->getFirst()->weed(env, result, context);
  }
}

/* Both messages may come; a good RANGE leaves the flag as it was. */
void UsingRange::weed(TQLExecEnv* env, bool& result) const {
  // RANGE(-1,-3) fires both checks, since -1 > -3; RANGE(2,2) passes.
  const std::string range =
      "The RANGE(" + long2string(m_start) + "," + long2string(m_end) + ")";
  if (m_start < 0 || m_end < 0) {
    fail(env, result, range + " cannot use negative numbers.\n");
  }
  if (m_start > m_end) {
    fail(env, result, range + " cannot have start > end.\n");
  }
}

/* Members stand nowhere in particular: neither first nor last. */
void UnorderedGroupNode::weed(TQLExecEnv* env, bool& result, int32_t context) {
  // The lambda always returns true, so checkEach stops only when a member's weed drops the flag.
  // Members run in the order they were written, not in the prepended order of the chain.
  checkEach(nodesInWrittenOrder(), result, [&](UnorderedGroupNode* node) {
    node->m_block->weed(env, result, false, false, context);
    return true;
  });
}

/* With several alternatives each stands alone in its context; a single one
 * stands where the caller's block string stands. */
void BlockString::weed(TQLExecEnv* env, bool& result, bool is_first, bool is_last,
                       bool gap_before, bool power_before, int32_t context) {
  // So a 'first' or 'last' modifier is accepted at the ends of every alternative, and a gap that
  // precedes the choice is not compared with a gap that opens an alternative.
  if (m_next) {
    is_first = true;
    is_last = true;
    gap_before = false;
    power_before = false;
  }
  for (BlockString* alternative = this; alternative; alternative = alternative->getNext()) {
    // The rule against a leading power block is checked on every alternative before its sequence
    // is weeded, whatever is_first says.
    if (alternative->m_sequence->startsWithPowerBlock()) {
      fail(env, result, kFirstIsPowerBlock);
    }
    if (!result) {
      return;
    }
    alternative->m_sequence->weed(env, result, is_first, is_last, gap_before, power_before,
                                  context);
    if (!result) {
      return;
    }
  }
}

void BlockString2::weed(TQLExecEnv* env, bool& result, bool is_first, bool is_last,
                        bool gap_before, bool power_before, int32_t context) {
  // first is true only for the first element. Every element but the last is told it is not last,
  // and the last takes is_last from the caller.
  bool first = is_first;
  for (BlockString2* element = this; element; element = element->getNext()) {
    // Each element registers before its contents, and its node number becomes the context of
    // everything inside it.
    env->registerNode(element);
    element->m_context = context;
    const int32_t kind = element->m_element->getBlockString0()->getPlainBlockKind();
    const bool gap = isGap(kind);
    const bool power = kind == kBKPowerBlock;
    if (element->m_next) {
      // A gap followed by an optional gap fails when the second is reached, because gap_before is
      // still true from the first. The check runs here if the second has a successor; otherwise
      // the flags go down with the last element's own weed call.
      if (gap_before && gap) {
        fail(env, result, kTwoGaps);
      }
      if (power_before && power) {
        fail(env, result, kTwoPowerBlocksInside);
      }
      if (!result) {
        return;
      }
      element->m_element->weed(env, result, first, false, gap_before, power_before,
                               element->getNodeNumber());
      if (!result) {
        return;
      }
      gap_before = gap;
      power_before = power;
    } else {
      element->m_element->weed(env, result, first, is_last, gap_before, power_before,
                               element->getNodeNumber());
      // Block::weed refuses a power block only when is_last is true. This check catches one that
      // ends a sequence which is not itself last in its context.
      if (result && power) {
        fail(env, result, kPowerBlockAtTheEnd);
      }
    }
    first = false;
  }
}

void BlockString1::weed(TQLExecEnv* env, bool& result, bool is_first, bool is_last,
                        bool gap_before, bool power_before, int32_t context) {
  // An element is either a single block or a nested block string. A nested string starts with no
  // gap or power neighbour.
  Block* block = m_element->getBlock();
  if (block) {
    if (gap_before && isGap(block->getKind())) {
      fail(env, result, kTwoGaps);
    }
    if (result && power_before && block->getKind() == kBKPowerBlock) {
      fail(env, result, kTwoPowerBlocksAtTheEnd);
    }
    if (result) {
      block->weed(env, result, is_first, is_last, context);
    }
  } else {
    m_element->getBlockString()->weed(env, result, is_first, is_last, false, false, context);
  }
  if (!result || !m_star_elements) {
    return;
  }

  /* Repetitions count from 0. */
  m_star_elements->weed(env, false, result);
  // A failure in the STAR's monad set adds one general message of its own.
  if (!result) {
    env->getError().appendError(
        "An error occurred in weeding the monad set related to a * (STAR) construct.");
    return;
  }
  // The block kinds are checked only after the STAR's monad set passes. A NOTEXIST block, or an
  // object block with an object reference, may not be repeated.
  if (block && block->getKind() == kBKObjectBlockNOTEXIST) {
    fail(env, result, "You may not have a NOTEXIST on an object block with a * operator.\n");
  } else if (block && block->getKind() == kBKObjectBlock &&
             block->getObjectBlock()->hasObjectReference()) {
    fail(env, result,
         "You may not have an object reference on an object block with a * operator.\n");
  }
}

// Every case returns, so reaching the throw means m_kind held no known block kind.
void Block::weed(TQLExecEnv* env, bool& result, bool is_first, bool is_last, int32_t context) {
  switch (m_kind) {
    case kBKOptGapBlock:
    case kBKGapBlock:
      // Gap blocks face no first/last rule. Only their inner blocks are weeded, in the caller's
      // context.
      if (getAnyGapBlock()->getInnerBlocks()) {
        getAnyGapBlock()->getInnerBlocks()->weed(env, result, context);
      }
      return;
    case kBKObjectBlock:
    case kBKObjectBlockNOTEXIST:
      m_object_block->weed(env, result, is_first, is_last, context);
      return;
    case kBKPowerBlock:
      // The flag is set from the bounds, not only lowered. Lower 3 with upper 1 fails with
      // kBadRestrictor; lower 1 with upper 3 goes on to the sign and position checks.
      result = m_power_block->getLower() <= m_power_block->getUpper();
      if (!result) {
        env->getError().appendError(kBadRestrictor);
      } else if (m_power_block->getLower() < 0) {
        /* Read by their low 32 bits, bounds from 2147483648 up are
         * negative: a block could follow itself. */
        fail(env, result, kNegativeRestrictor);
      } else if (is_first || is_last) {
        fail(env, result, kPowerBlockFirstOrLast);
      }
      return;
  }
  MONADEX_THROW(MonadexException, SOURCE, "Unknown block type");
}

void ObjectBlock::weed(TQLExecEnv* env, bool& result, bool is_first, bool is_last,
                       int32_t context) {
  // The block registers before its constraints and its inner blocks do.
  env->registerNode(this);
  m_context = context;
  const char* misplaced = nullptr;
  // Each modifier decides the flag from the position alone. With kFLNone, misplaced stays null but
  // the flag is true, so no message is appended.
  switch (m_first_last) {
    case kFLFirst:
      result = is_first;
      misplaced =
          "The 'first' modifier must only be used for the first object block in a blocks.\n";
      break;
    case kFLLast:
      result = is_last;
      misplaced =
          "The 'last' modifier must only be used for the last object block in a blocks.\n";
      break;
    case kFLFirstAndLast:
      result = is_first && is_last;
      misplaced =
          "The 'first and last' modifier must only be used object blocks that are both first "
          "and last in their blocks.\n";
      break;
    case kFLNone:
      result = true;
      break;
    default:
      MONADEX_THROW(MonadexException, SOURCE, "Unknown first/last kind");
  }
  if (!result) {
    env->getError().appendError(misplaced);
  }
  // A NOTEXIST block is set never to retrieve, whatever its modifiers asked.
  if (getNOTEXIST()) {
    setRetrieval(kNoRetrieve);
  }
  // The position is recorded even when the modifier check failed.
  m_is_first = is_first;
  m_is_last = is_last;
  // The constraints take this block's context as their enclosing one. They are weeded with their
  // own node number, which each comparison stores as its owning expression.
  if (result && m_constraints) {
    env->registerNode(m_constraints.get());
    m_constraints->setEnclosingContext(m_context);
    m_constraints->weed(env, result, m_constraints->getNodeNumber());
  }
  if (result && m_inner) {
    // Inner blocks get the block's incoming context, not a number of their own.
    m_inner->weed(env, result, context);
  }
}

void FFeatures::weed(TQLExecEnv* env, bool& result, int32_t expression_number) {
  // Comparisons run in written order. The step never reports a database failure, so the walk ends
  // only when a comparison drops the flag.
  checkEach(comparisonsInWrittenOrder(), result, [&](FeatureComparison* comparison) {
    comparison->weedFeatureConstraints(env, result, expression_number);
    return true;
  });
}

void FeatureComparison::weedFeatureConstraints(TQLExecEnv* env, bool& result,
                                               int32_t expression_number) {
  // The owning expression is stored before any check, so non-tilde comparisons get it too. They
  // pass and set the flag true.
  m_owning_expression = expression_number;
  if (m_op != kTilde && m_op != kNotTilde) {
    result = true;
    return;
  }
  // A tilde comparison needs a string value, and a missing value fails the same way.
  if (!m_value || m_value->getKind() != kValString) {
    fail(env, result,
         "The '~' and '!~' tilde operators (regular expression matching) can only be used "
         "with strings on the right-hand side.\n");
    return;
  }
  compileRegex(env, result);
}

/* PCRE2 studies a pattern by compiling it for the JIT, whose failure is
 * no error: there is no study message. */
void FeatureComparison::compileRegex(TQLExecEnv* env, bool& result) {
  std::string error_text;
  size_t error_offset = 0;
  // When compiling fails, error_text and error_offset go into the two messages that are appended.
  m_regex = TQLRegex::compile(m_value->getString(), error_text, error_offset);
  if (!m_regex) {
    fail(env, result,
         "Error compiling regular expression.  PCRE reported:\n" + error_text + "\n");
    env->getError().appendError("Error occured at characterposition " +
                                longlong2string(static_cast<int64_t>(error_offset)) +
                                " in the pattern.\n");
    return;
  }
  uint32_t capture_count = 0;
  const int info = m_regex->captureCount(capture_count);
  // A nonzero return from the capture count query fails the comparison, with its code in the
  // message.
  if (info != 0) {
    fail(env, result,
         "Error getting info from regular expression.\ntql_query:FeatureComparison::"
         "weedFeatureConstraints: pcre_fullinfo returned " +
             long2string(info) + "\n");
    return;
  }
  // There are three slots for each group plus three for the whole match, so a pattern with two
  // groups gets (2 + 1) * 3 = 9.
  m_offset_vector_size = static_cast<int32_t>((capture_count + 1) * 3);
  result = true;
}
