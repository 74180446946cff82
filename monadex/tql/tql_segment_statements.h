/*
 * CREATE SEGMENT: a named monad set of exactly one range, the same kind of
 * stored set that CREATE MONAD SET makes, so later statements can name it.
 * The name must not be taken by another monad set.
 */
#ifndef MONADEX_TQL_TQL_SEGMENT_STATEMENTS_H
#define MONADEX_TQL_TQL_SEGMENT_STATEMENTS_H

#include <memory>
#include <string>

#include "monadex/query/tql_monad_set_element.h"
#include "monadex/tql/tql_statement.h"

class SegmentStatement : public Statement {
public:
  /* Takes the name. */
  SegmentStatement(TQLExecEnv* env, std::string* segment_name);
  ~SegmentStatement() override;

protected:
  const std::string& getSegmentName() const { return *m_segmentName; }

private:
  std::unique_ptr<std::string> m_segmentName;
};

class CreateSegmentStatement : public SegmentStatement {
public:
  /* Takes the name and the range. */
  CreateSegmentStatement(TQLExecEnv* env, std::string* segment_name,
                         TQLMonadSetElement* range);
  ~CreateSegmentStatement() override;

  void weed(bool& result) override;
  bool symbol(bool& result) override;
  bool exec() override;

private:
  MonadSetElements m_range;
};

#endif
