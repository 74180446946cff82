/*
 * CREATE SEGMENT.
 */
#include "tql_segment_statements.h"

#include "monadex/foundation/monads.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_execution_environment.h"
#include "tql_monad_set_statements.h"

SegmentStatement::SegmentStatement(TQLExecEnv* env, std::string* segment_name)
    : Statement(env), m_segmentName(segment_name) {}

SegmentStatement::~SegmentStatement() {}

CreateSegmentStatement::CreateSegmentStatement(TQLExecEnv* env, std::string* segment_name,
                                               TQLMonadSetElement* range)
    : SegmentStatement(env, segment_name), m_range(range) {}

CreateSegmentStatement::~CreateSegmentStatement() {}

// Only the range needs weeding; the true flag is passed the same way the other monad set literals
// pass it.
void CreateSegmentStatement::weed(bool& result) { m_range->weed(getExecEnv(), true, result); }

bool CreateSegmentStatement::symbol(bool& result) {
  // Sets result to false when another monad set already holds the name; a false return reports a
  // database failure.
  return symbolMonadSetIsNew(getExecEnv(), getSegmentName(), result);
}

bool CreateSegmentStatement::exec() {
  // Stores the one range, first to last, under the name; false means the database call failed.
  return getExecEnv()->getDB()->createMonadSetFromRange(getSegmentName(), m_range->getFirst(),
                                                        m_range->getLast());
}
